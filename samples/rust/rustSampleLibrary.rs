//! The third sample library, in Rust: GetMyText answers with the input in quotes and how many
//! characters it has, counting a surrogate pair (an emoji, say) as one character and an unpaired
//! surrogate as one too. "Edit1" becomes "\"Edit1\" has 5 characters", "a😀b" has 3 characters
//! although it is 4 UTF-16 code units. The input's code units are copied as they are, so the answer
//! is well-formed UTF-16 exactly when the input was.
//!
//! It uses the contract directly, with no crates: the host's KorvaneAlloc is looked up in the
//! executable that loaded the library, and the answer is written into that block with its size
//! header and its NUL. Nothing is taken from Rust's own allocator, so nothing of the library's is
//! left behind when Korvane unloads it after the call.
//!
//! Built with `-C panic=abort`: a panic must never unwind into Korvane through `extern "C"`, and the
//! body below has nothing that could panic anyway (no indexing out of range, no overflow on the
//! lengths it checks).

// The crate has the DLL's name, in the samples' camel case (Cargo would otherwise warn about it).
#![allow(non_snake_case)]

use core::ffi::c_void;

type HModule = *mut c_void;
type KorvaneAllocFunction = unsafe extern "C" fn(size: u32) -> *mut c_void;

#[link(name = "kernel32")]
extern "system" {
    fn GetModuleHandleW(module_name: *const u16) -> HModule;
    fn GetProcAddress(module: HModule, proc_name: *const u8) -> *const c_void;
}

/// The size header in front of the answer's code units.
const ANSWER_HEADER_SIZE: usize = 4;

/// The host's KorvaneAlloc, found in the executable that loaded us; None in a process that has
/// no memory manager of Korvane's.
fn host_alloc() -> Option<KorvaneAllocFunction> {
    // SAFETY: a null name asks for the executable's own module; the export name is NUL-terminated.
    let address = unsafe { GetProcAddress(GetModuleHandleW(core::ptr::null()), b"KorvaneAlloc\0".as_ptr()) };
    if address.is_null() {
        return None;
    }
    // SAFETY: the contract says KorvaneAlloc is `void *KorvaneAlloc(uint32_t)`.
    Some(unsafe { core::mem::transmute::<*const c_void, KorvaneAllocFunction>(address) })
}

/// An answer block of `length` code units from the host's memory manager, its size header and
/// closing NUL written, to be filled in by the caller.
fn alloc_answer(length: usize) -> Option<&'static mut [u16]> {
    let alloc = host_alloc()?;
    let size = length
        .checked_add(1)?
        .checked_mul(2)?
        .checked_add(ANSWER_HEADER_SIZE)?;
    let size = u32::try_from(size).ok()?;
    // SAFETY: KorvaneAlloc gives a block of `size` bytes or null; the block is ours until returned.
    unsafe {
        let block = alloc(size) as *mut u8;
        if block.is_null() {
            return None;
        }
        (block as *mut u32).write_unaligned(size);
        let units = block.add(ANSWER_HEADER_SIZE) as *mut u16;
        units.add(length).write_unaligned(0);
        Some(core::slice::from_raw_parts_mut(units, length))
    }
}

/// The input as a slice of code units up to, not including, its NUL.
///
/// # Safety
/// `text` must point to a NUL-terminated UTF-16 text that stays unchanged during the call.
unsafe fn input_units<'a>(text: *const u16) -> &'a [u16] {
    let mut length = 0;
    while *text.add(length) != 0 {
        length += 1;
    }
    core::slice::from_raw_parts(text, length)
}

/// The decimal digits of `number` as UTF-16, in a buffer of their own and their count.
fn decimal(mut number: usize) -> ([u16; 20], usize) {
    let mut reversed = [0u16; 20];
    let mut count = 0;
    loop {
        reversed[count] = u16::from(b'0') + (number % 10) as u16;
        count += 1;
        number /= 10;
        if number == 0 {
            break;
        }
    }
    let mut digits = [0u16; 20];
    for (digit, unit) in digits.iter_mut().zip(reversed[..count].iter().rev()) {
        *digit = *unit;
    }
    (digits, count)
}

/// Copies `parts` one after the other into `answer`, which has exactly their total length.
fn fill(answer: &mut [u16], parts: &[&[u16]]) {
    let mut rest = answer;
    for part in parts {
        let (head, tail) = rest.split_at_mut(part.len());
        head.copy_from_slice(part);
        rest = tail;
    }
}

/// An ASCII text as UTF-16 code units, made when compiling.
const fn utf16<const N: usize>(ascii: &[u8; N]) -> [u16; N] {
    let mut units = [0u16; N];
    let mut i = 0;
    while i < N {
        units[i] = ascii[i] as u16;
        i += 1;
    }
    units
}

const QUOTE: [u16; 1] = utf16(b"\"");
const HAS: [u16; 6] = utf16(b"\" has ");
const CHARACTER: [u16; 10] = utf16(b" character");
const CHARACTERS: [u16; 11] = utf16(b" characters");

/// # Safety
/// `text` is Korvane's input: NUL-terminated UTF-16, never null, read-only, valid for the call.
#[no_mangle]
pub unsafe extern "C" fn GetMyText(text: *const u16) -> *mut u16 {
    let input = input_units(text);
    // Each Err is one unpaired surrogate, which counts as one character too.
    let characters = char::decode_utf16(input.iter().copied()).count();

    let word: &[u16] = if characters == 1 { &CHARACTER } else { &CHARACTERS };
    let (digits, digit_count) = decimal(characters);
    let parts: [&[u16]; 5] = [&QUOTE, input, &HAS, &digits[..digit_count], word];

    let length = parts.iter().map(|part| part.len()).sum();
    match alloc_answer(length) {
        Some(answer) => {
            fill(answer, &parts);
            answer.as_mut_ptr()
        }
        None => core::ptr::null_mut(),
    }
}
