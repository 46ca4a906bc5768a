/*
 * Turns a BN_CLICKED notification into a call of OnClick, if set.
 */
#include "classlib/TButton.h"

namespace korvane::classlib
{

void TButton::Notify(WORD code)
{
    if (code == BN_CLICKED && OnClick)
        OnClick(this);
}

} // namespace korvane::classlib
