#!/bin/sh
# run-checker-cases.sh WINE_RUN CHECKER BUILD CWD
# Runs the real KorvaneCheck.exe under Wine on the libraries of each line of the table below (paths
# relative to the build folder, separated by spaces; "-" for no library at all), with the options of
# the table's last column if any, and checks its exit code and one finding it prints, or with a
# leading "!" one it must not print (lines in a row for the same libraries and options check one
# run). A check that ran (exit 0 or 1) must end with its summary line; a library that passes must also
# print no FAIL line. The words of Korvane's fault reports are the run time's own test's to check: a
# case here looks for the check, the code and the library's own text in the line. The checker runs in
# CWD, the only folder that holds checker_helper.dll: a library that imports it must not load all the
# same.
set -u
# Options such as "/?" are split into words below, never expanded as file names.
set -f
# This script's folder, before any cd.
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$1
checker=$2
build=$3
cd "$4" || exit 2
output=$(mktemp)

# Every case takes a few seconds.
run_limit=240
# shellcheck source=/dev/null
. "$here/checker-run.sh"

cases=0
failures=0
previous=
while IFS='|' read -r library expected reason options; do
    [ -n "$library" ] || continue
    cases=$((cases + 1))
    # Lines in a row with the same library and options check the same run.
    if [ "$library|$options" != "$previous" ]; then
        previous="$library|$options"
        started=$(date +%s)
        # $options is split into words on purpose.
        # shellcheck disable=SC2086
        paths=
        if [ "$library" != "-" ]; then
            for one in $library; do paths="$paths $(sh "$wine_run" --path "$build/$one")"; done
        fi
        # shellcheck disable=SC2086
        run_checker $options $paths
        took=$(($(date +%s) - started))
    fi
    # A finding that starts with "!" must not be printed at all.
    case $reason in
    !*) printed() { ! grep -q -F -- "${reason#!}" "$output"; } ;;
    *) printed() { grep -q -F -- "$reason" "$output"; } ;;
    esac
    if [ "$code" -eq "$expected" ] && printed &&
        { [ "$expected" -eq 2 ] || [ "$library" = "-" ] || grep -q '^Summary: ' "$output"; } &&
        { [ "$expected" -ne 0 ] || ! grep -q '^ *FAIL' "$output"; }; then
        echo "ok   $library $options: exit $code in ${took} s with: $reason"
    else
        failures=$((failures + 1))
        echo "FAIL $library $options: expected exit $expected with: $reason"
        echo "     found exit $code; its output began:"
        head -n 40 "$output" | sed 's/^/     | /'
        echo "     and ended:"
        tail -n 5 "$output" | sed 's/^/     | /'
    fi
done <<'TABLE'
bin/mySampleLibrary.dll|0|answer: 5 code units "1tidE"|--verbose
bin/mySampleLibrary.dll|0|PASS no-memory-leak: expected nothing of the process's memory (its heaps, committed and reserved memory, loaded modules) to grow with loads, calls and unloads; found |--verbose
bin/mySampleLibrary.dll|0|PASS no-slot-left: expected every thread-local and fiber-local storage slot the library allocated freed again; found 0.00 TLS or FLS slots left|--verbose
bin/mySampleLibrary.dll|0|PASS process-goes-on: expected each step to end within the time limit, leaving the process and the thread that called the library running; found they did, each within the limit of 10 s|--verbose
bin/mySampleLibrary.dll|0|answer: 7 code units "c𐍈b😀a"|--timeout 5 --repeat 0 --verbose
bin/cppSampleLibrary.dll|0|answer: 17 code units "zAŻÓŁĆ GĘŚLĄ JAŹŃ"|--verbose
bin/cppSampleLibrary.dll|0|PASS import-found KERNEL32.dll: expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found a system DLL|--verbose
bin/rustSampleLibrary.dll|0|answer: 24 code units ""Edit1" has 5 characters"|--verbose
bin/rustSampleLibrary.dll|0|answer: 26 code units ""a😀b𐍈c" has 5 characters"|--verbose
tests/checker/libs/no_export.dll|1|FAIL export-found: expected an export named exactly GetMyText; found none, but "GetMyTextW" (the name must be exactly GetMyText; in C++ declare it extern "C") (Korvane shows "Błąd: Nie znaleziono funkcji GetMyText!")
tests/checker/libs/no_export.dll|1|Summary: 26 checks, 25 passed, 1 failed; not run: no-fault, alloc-failure-handled, answer-block, size-header, nul-inside, input-unchanged, releases-own-blocks, no-quit-posted, no-memory-leak and no-handle-leak: the library breaks Korvane's contract.
tests/checker/libs/null_answer.dll|0|PASS answer-block: expected null, or 4 bytes past the start of a live block of the host's memory manager; found null (Korvane shows an empty text)|--verbose
tests/checker/libs/foreign_pointer.dll|1|which is not 4 bytes past the start of any live block (Korvane shows "Invalid pointer operation")
tests/checker/libs/inside_pointer.dll|1|which is not 4 bytes past the start of any live block (Korvane shows "Invalid pointer operation")
tests/checker/libs/no_nul.dll|1|FAIL nul-inside: expected a NUL that ends the text inside its block; found none within the block's 3 code units
tests/checker/libs/access_violation.dll|1|FAIL no-fault: expected GetMyText to return with no fault or exception escaping; found "
tests/checker/libs/access_violation.dll|1|C0000005
tests/checker/libs/access_violation.dll|1|0000000000000000." (Korvane shows this message in a box)
tests/checker/libs/access_violation.dll|1|; the fault lies at access_violation.dll+0x
tests/checker/libs/access_violation.dll|1|, in GetMyText
tests/checker/libs/access_violation.dll|1|in 6 rounds: empty, ascii, polish, pairs, unpaired and 1mib|--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/access_violation.dll|1|again: KorvaneCheck --rounds empty |--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/access_violation.dll|1|A minidump of the process as the fault left GetMyText: dumps\access_violation-ascii.dmp|--rounds ascii --dump-dir dumps
tests/checker/libs/cxx_throw.dll|1|FAIL no-fault: expected GetMyText to return with no fault or exception escaping; found "
tests/checker/libs/cxx_throw.dll|1|"fixture failure"
tests/fixtures/cxx_throw.dll|1|(a library it imports is neither beside it nor in the system folder)
tests/fixtures/cxx_throw.dll|1|FAIL import-found libstdc++-6.dll: expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found it neither beside the library nor in the system folder
tests/fixtures/cxx_throw.dll|1|: it is GCC's C++ run time, drawn in by the standard library (std::wstring, a throw, operator new); link it statically (-static; korvane_add_plugin does) and include korvane_plugin_cxx.h
tests/checker/libs/cxx_throw.dll|1|PASS import-found libwinpthread-1.dll (imported by libgcc_s_seh-1.dll): expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found it beside the library|--verbose
tests/checker/libs/pins_itself.dll|1|FAIL unloaded: expected GetModuleHandleW on its path to find nothing after FreeLibrary; found it still loaded
tests/checker/libs/wrong_size_header.dll|1|FAIL size-header: expected the uint32 in front of the text to be the block's size, header included; found 12 in a block of 16 bytes (the size must count the 4-byte header too)
tests/checker/libs/writes_input.dll|1|FAIL input-unchanged: expected the input as it was (it is the program's, read-only); found a write to code unit 0 (the checker keeps the input on read-only pages
tests/checker/libs/writes_and_restores.dll|1|FAIL input-unchanged: expected the input as it was (it is the program's, read-only); found a write to its closing NUL (the checker keeps the input on read-only pages, so any write faults, even one that would put the text back|--repeat 0
tests/checker/libs/reads_past_end.dll|1|(it read past the input's closing NUL)
tests/checker/libs/leaks_block.dll|1|FAIL blocks-released: expected no block of the host's memory manager left live but the answer's, which Korvane releases; found 1 left live
tests/checker/libs/block_start.dll|1|, the start of a live block: the 4-byte size header in front of the text is missing (Korvane shows "Invalid pointer operation")
tests/checker/libs/tiny_block.dll|1|FAIL size-header: expected the uint32 in front of the text to be the block's size, header included; found a block of only 4 bytes, without room for the size header and a NUL
bin/cppSampleLibrary.dll|0|answer: 5 code units "X\x{D800}Y\x{DC00}Z"|--repeat 20 --verbose
tests/checker/libs/hangs.dll|1|FAIL process-goes-on: expected each step to end within the time limit, leaving the process and the thread that called the library running; found GetMyText had not returned after 2 s with the input "ASCII": it hangs|--timeout 2
tests/checker/libs/hangs.dll|1|; a minidump of the process as it hung: dumps\hangs-ascii-hang.dmp|--timeout 2 --rounds ascii --dump-dir dumps
tests/checker/libs/hangs_loading.dll|1|found its DllMain (DLL_PROCESS_ATTACH) had not returned after 2 s with the input "empty text": it hangs|--timeout 2
tests/checker/libs/hangs_loading.dll|1|The other rounds are skipped: loading the library hangs, and each of them would load it again.|--timeout 2
tests/checker/libs/exits_zero.dll|1|FAIL process-goes-on: expected each step to end within the time limit, leaving the process and the thread that called the library running; found it ended the process with exit code 0 (ExitProcess or TerminateProcess) in GetMyText with the input "empty text"
tests/checker/libs/exits_code.dll|1|found it ended the process with exit code 7 (ExitProcess or TerminateProcess) in GetMyText with the input "empty text"
tests/checker/libs/fails_fast.dll|1|found it failed fast in GetMyText with the input "empty text" (status C0000409
tests/checker/libs/aborts.dll|1|found it called abort() in GetMyText with the input "empty text", which ended the process with exit code 3
tests/checker/libs/stack_overflow.dll|1|found it overflowed its stack in GetMyText with the input "empty text" (status C00000FD
tests/checker/libs/needs_helper.dll|1|FAIL import-found checker_helper.dll: expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found it neither beside the library nor in the system folder, so the library does not load in Korvane (it is in the current directory, which Korvane does not search)
tests/checker/libs/needs_helper.dll|1|FAIL loads: expected the library to load; found error 126
tests/checker/libs/imports_vcruntime.dll|0|WARN import-found vcruntime140.dll: expected every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder; found the Microsoft C++ run time, which is not part of Windows: the user must have the Visual C++ Redistributable installed
tests/checker/libs/leaks_memory.dll|1|FAIL no-memory-leak: expected nothing of the process's memory (its heaps, committed and reserved memory, loaded modules) to grow with loads, calls and unloads; found 65536 bytes in use in the heaps (at most 32 bytes), 1.00 heap blocks (at most 0.25)|--repeat 30
tests/checker/libs/leaks_handle.dll|1|FAIL no-handle-leak: expected the process's open handles not to grow with loads, calls and unloads; found 1.00 open handles (at most 0.25) per load over loads 21 to 200 (the first tenth warms up)
tests/checker/libs/static_cxx_runtime.dll|1|heap blocks (at most 0.25)
tests/checker/libs/static_cxx_runtime.dll|1|FAIL no-handle-leak: expected the process's open handles not to grow with loads, calls and unloads; found 2.00 open handles (at most 0.25) per load over loads 6 to 50|--repeat 50
tests/checker/libs/static_cxx_runtime.dll|1|found 1.00 TLS or FLS slots left (Korvane freed them at each unload) (at most 0.00) per load over loads 6 to 50|--repeat 50
tests/fixtures/leaves_thread.dll|1|FAIL no-thread-left: expected no thread of the library still running after the unload (it starts none, or ends each before its DllMain returns from DLL_PROCESS_DETACH); found 1 left: thread|--repeat 0
tests/fixtures/leaves_thread.dll|1|leaves_thread.dll|--repeat 0
tests/fixtures/leaves_thread.dll|1|FAIL no-late-call: expected nothing of the library's called after its unload, while the checker's thread went on with its messages, its alertable waits and its end; found a call into leaves_thread.dll+0x|--repeat 0
tests/checker/libs/leaves_handler.dll|1|FAIL no-handler-left: expected no vectored exception handler of the library registered after the unload (each AddVectoredExceptionHandler undone with RemoveVectoredExceptionHandler before it goes); found a handler at
tests/checker/libs/fp_change_return.dll|1|FAIL floating-point: expected the floating-point control settings as the load, GetMyText and the unload found them; found GetMyText left MXCSR 1F80 changed to 0000|--repeat 0
tests/checker/libs/fp_change_return.dll|1|found GetMyText left MXCSR 1F80 changed to 0000 (unmasks the invalid operation, denormal operand, divide by zero, overflow, underflow and inexact result exceptions)|--repeat 0
tests/checker/libs/fp_change_attach.dll|1|found its DllMain at the load left MXCSR 1F80 changed to 0000|--repeat 0
tests/checker/libs/fp_change_detach.dll|1|found its DllMain at the unload left MXCSR 1F80 changed to 0000|--repeat 0
tests/checker/libs/not_a_library.dll|1|FAIL loads: expected the library to load; found no Windows library (it does not start with an MZ header) (Korvane shows "Błąd: MyLib.dll nie znaleziono!")
tests/checker/libs/no_such_library.dll|2|Cannot check: no such file:
-|2|Usage: KorvaneCheck [options] <library.dll>...
-|0|Usage: KorvaneCheck [options] <library.dll>...|--help
-|0|Usage: KorvaneCheck [options] <library.dll>...|-h
-|0|Usage: KorvaneCheck [options] <library.dll>...|/?
-|0|KorvaneCheck 1.0.0, checks the library contract version 1|--version
-|0|releases-own-blocks|--list-checks
bin/mySampleLibrary.dll|0|!PASS|--repeat 0
bin/mySampleLibrary.dll|0|![1/6]|--repeat 0
bin/mySampleLibrary.dll|0|!answer:|--repeat 0
bin/mySampleLibrary.dll|0|Summary: 6 checks, 6 passed, 0 failed; skipped as asked: all but no-fault: the library keeps Korvane's contract.|--only no-fault --repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/leaks_handle.dll|0|skipped as asked: no-memory-leak and no-handle-leak: the library keeps Korvane's contract.|--skip no-memory-leak,no-handle-leak --repeat 20
bin/mySampleLibrary.dll|2|KorvaneCheck: no check has the id "nonsense" (--list-checks lists them)|--only no-fault,nonsense
tests/checker/libs/imports_vcruntime.dll|1|1 warning, counted as a failure (--strict): the library breaks Korvane's contract.|--strict --repeat 0
bin/mySampleLibrary.dll tests/checker/libs/no_nul.dll|1|the library keeps Korvane's contract.|--repeat 0
bin/mySampleLibrary.dll tests/checker/libs/no_nul.dll|1|FAIL nul-inside|--repeat 0
bin/mySampleLibrary.dll tests/checker/libs/no_nul.dll|1|the library breaks Korvane's contract.|--repeat 0
bin/mySampleLibrary.dll tests/checker/libs/no_such_library.dll|2|Cannot check: no such file:|--repeat 0
tests/checker/libs/frees_input.dll|1|FAIL releases-own-blocks: expected KorvaneFree called only on blocks the library allocated in this call; found KorvaneFree on its input (an address that is no block of the host's memory manager) (refused)|--repeat 0
tests/checker/libs/frees_inside_block.dll|1|found KorvaneFree on an address 4 bytes inside a live block (refused)|--repeat 0
tests/checker/libs/frees_earlier_block.dll|1|found KorvaneFree on a live block of 16 bytes, which it did not allocate in this call (released)|--repeat 0
tests/checker/libs/posts_quit.dll|1|FAIL no-quit-posted: expected no quit message posted to the calling thread (it would end Korvane's message loop); found a quit message (exit code 0, PostQuitMessage)|--repeat 0
tests/checker/libs/sets_exception_filter.dll|1|FAIL no-filter-left: expected the process's unhandled-exception filter not pointing into the library after the unload; found a filter at|--repeat 0
tests/checker/libs/sets_exception_filter.dll|1|in the unloaded sets_exception_filter.dll (sets_exception_filter.dll+0x|--repeat 0
tests/checker/libs/thread_dpi_unaware.dll|1|FAIL thread-settings: expected the calling thread's DPI awareness, error mode, locale, UI language, priority, processor affinity and COM apartment as the load, the call and the unload found them; found GetMyText left the DPI awareness changed from per-monitor DPI-aware to DPI-unaware|--repeat 0
tests/checker/libs/changes_error_mode.dll|1|found GetMyText left the thread's error mode changed from 0000 to 8000|--repeat 0
tests/checker/libs/x86_library.dll|1|FAIL loads: expected the library to load; found a 32-bit (x86) library; Korvane is a 64-bit (x64) program
tests/checker/libs/arm64_library.dll|1|found an ARM64 library; Korvane is a 64-bit (x64) program
tests/fixtures/leaves_edit_procedure.dll|1|FAIL procedures-kept: expected the window procedures of the caller's windows and of their classes as the library found them; found the procedure of the caller's window of class "Edit" (control id 1002) replaced by one at leaves_edit_procedure.dll+0x|--repeat 0
tests/fixtures/leaves_edit_procedure.dll|1|, left by GetMyText; Korvane undid it before the library's code went (put the procedure it replaced back (SetWindowLongPtrW with the old one, or RemoveWindowSubclass))|--repeat 0
tests/fixtures/leaves_edit_subclass.dll|1|found the procedure of the caller's window of class "Edit" (control id 1002) replaced by one at|--repeat 0
tests/fixtures/leaves_form_procedure.dll|1|found the procedure of the caller's window of class "TForm1" replaced by one at leaves_form_procedure.dll+0x|--repeat 0
tests/fixtures/leaves_class_procedure.dll|1|found the procedure of the window class "Button" replaced by one at leaves_class_procedure.dll+0x|--repeat 0
tests/fixtures/leaves_window_class.dll|1|FAIL no-window-left: expected no window or window class of the library's left on the caller's thread, the caller's windows enabled as they were and the mouse not captured; found a window class "LeftoverClass" (RegisterClass) with its procedure at leaves_window_class.dll+0x|--repeat 0
tests/fixtures/leaves_window_disabled.dll|1|found the caller's window of class "TForm1" disabled, left by GetMyText; Korvane undid it before the library's code went (EnableWindow it as it was)|--repeat 0
tests/fixtures/leaves_timer_window.dll|1|a window of class "LeftoverTimerWindow" (its procedure at leaves_timer_window.dll+0x|--repeat 0
tests/fixtures/leaves_timer_window.dll|1|FAIL no-timer-left: expected no timer of the library's left: SetTimer, waitable timers with a completion routine, thread-pool and timer-queue timers; found a timer (SetTimer, on a window of class "LeftoverTimerWindow"), left by GetMyText; Korvane undid it before the library's code went (KillTimer it)|--repeat 0
tests/fixtures/leaves_capture_window.dll|1|a window of class "LeftoverCaptureWindow" (its procedure at leaves_capture_window.dll+0x|--repeat 0
tests/fixtures/leaves_thread_timer.dll|1|found a timer (SetTimer on the thread) with its procedure at leaves_thread_timer.dll+0x|--repeat 0
tests/fixtures/leaves_message_hook.dll|1|FAIL no-hook-left: expected no window hook or WinEvent hook of the library's left; found a window hook (SetWindowsHookEx, WH_GETMESSAGE) with its procedure at leaves_message_hook.dll+0x|--repeat 0
tests/fixtures/leaves_module_hook.dll|1|found a window hook (SetWindowsHookEx, WH_CALLWNDPROC) with its procedure at leaves_module_hook.dll+0x|--repeat 0
tests/fixtures/leaves_winevent_hook.dll|1|found a WinEvent hook (SetWinEventHook) with its procedure at leaves_winevent_hook.dll+0x|--repeat 0
tests/fixtures/leaves_queued_call.dll|1|FAIL no-callback-left: expected no callback of the library's left to come: thread-pool work and waits, registered waits, calls queued to a thread, replies to messages sent with a callback, callbacks still running; found a call queued to the calling thread (QueueUserAPC) to leaves_queued_call.dll+0x|--repeat 0
tests/fixtures/leaves_reply_callback.dll|1|found a reply to a message sent with a callback (SendMessageCallback) at leaves_reply_callback.dll+0x|--repeat 0
tests/fixtures/leaves_queue_timer.dll|1|found a timer-queue timer (CreateTimerQueueTimer) with its callback at leaves_queue_timer.dll+0x|--repeat 0
tests/fixtures/leaves_pool_timer.dll|1|found a thread-pool timer (CreateThreadpoolTimer) with its callback at leaves_pool_timer.dll+0x|--repeat 0
tests/fixtures/leaves_pool_wait.dll|1|found a thread-pool wait (CreateThreadpoolWait) with its callback at leaves_pool_wait.dll+0x|--repeat 0
tests/fixtures/leaves_registered_wait.dll|1|found a registered wait (RegisterWaitForSingleObject) with its callback at leaves_registered_wait.dll+0x|--repeat 0
tests/fixtures/leaves_running_callback.dll|1|found callbacks of the library's still running or queued on other threads when GetMyText had returned, which Korvane waited for before the unload|--repeat 0
tests/fixtures/leaves_fiber_slot.dll|1|FAIL no-slot-left: expected every thread-local and fiber-local storage slot the library allocated freed again; found a fiber-local storage slot (FlsAlloc, slot|--repeat 0
tests/fixtures/leaves_thread_slot.dll|1|found a thread-local storage slot (TlsAlloc, slot|--repeat 0
tests/fixtures/leaves_console.dll|1|FAIL no-console-left: expected no console and no console Ctrl handler of the library's left; found a console (AllocConsole), left by GetMyText; Korvane undid it before the library's code went (FreeConsole) and a console Ctrl handler (SetConsoleCtrlHandler) at leaves_console.dll+0x|--repeat 0
tests/fixtures/leaves_com_apartment.dll|1|found COM initialised on the thread (CoInitialize(Ex)), left by GetMyText|--repeat 0
tests/fixtures/leaves_locale.dll|1|FAIL thread-settings: expected the calling thread's DPI awareness, error mode, locale, UI language, priority, processor affinity and COM apartment as the load, the call and the unload found them; found GetMyText left the thread's locale changed from 0409 (en-US) to 0415 (pl-PL)|--repeat 0
tests/fixtures/leaves_ui_language.dll|1|the thread's UI language|--repeat 0
tests/fixtures/leaves_priority.dll|1|found the thread's priority set to idle (SetThreadPriority) from normal, left by GetMyText|--repeat 0
tests/fixtures/leaves_affinity.dll|1|found the thread's processor affinity set to mask 1 (SetThreadAffinityMask) from mask|--repeat 0
tests/fixtures/leaves_error_mode.dll|1|found GetMyText left the thread's error mode changed from 0000 to 8001|--repeat 0
tests/fixtures/leaves_current_directory.dll|1|FAIL process-settings: expected the process's current directory, error mode (SetErrorMode) and library search (SetDllDirectoryW, AddDllDirectory) as the load, the call and the unload found them; found GetMyText left the current directory changed from|--repeat 0
tests/fixtures/leaves_dll_directory.dll|1|found GetMyText left the DLL directory changed from none to|--repeat 0
tests/fixtures/leaves_process_error_mode.dll|1|found GetMyText left the process's error mode changed from 0000 to 8000|--repeat 0
tests/fixtures/leaves_legacy_hook.dll|1|found a window hook (SetWindowsHookEx, WH_GETMESSAGE) with its procedure at leaves_legacy_hook.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_looked_up_timer.dll|1|with its procedure at leaves_looked_up_timer.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_ordinal_hook.dll|1|found a WinEvent hook (SetWinEventHook) with its procedure at leaves_ordinal_hook.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_wait_ex.dll|1|found a registered wait (RegisterWaitForSingleObject) with its callback at leaves_wait_ex.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_ntdll_timer.dll|1|found a timer-queue timer (CreateTimerQueueTimer) with its callback at leaves_ntdll_timer.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_nt_queued_call.dll|1|found a call queued to the calling thread (QueueUserAPC) to leaves_nt_queued_call.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_dialog.dll|1|found a dialog (CreateDialog) with its dialog procedure at leaves_dialog.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_edit1_procedure.dll|1|found the procedure of the caller's window of class "Edit" (control id 1001) replaced by one at leaves_edit1_procedure.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_edit1_procedure.dll|1|and the procedure of the caller's window of class "Button" (control id 1003) replaced by one at leaves_edit1_procedure.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_static_class.dll|1|found the procedure of the window class "Static" replaced by one at leaves_static_class.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_detach_queue_timer.dll|1|found a timer-queue timer (CreateTimerQueueTimer) made by its DllMain at the unload, which Korvane refused (it would have come due once the library was gone)|--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/ends_legacy_hook.dll|0|PASS no-hook-left: expected no window hook or WinEvent hook of the library's left; found none|--repeat 0 --generated 0 --fail-alloc none --verbose
tests/checker/libs/ends_waitable_timers.dll|0|PASS no-timer-left: expected no timer of the library's left|--repeat 0 --generated 0 --fail-alloc none --verbose
tests/fixtures/leaves_waitable_timer.dll|1|FAIL no-timer-left: expected no timer of the library's left: SetTimer, waitable timers with a completion routine, thread-pool and timer-queue timers; found a waitable timer (SetWaitableTimer) with its completion routine at leaves_waitable_timer.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_looked_up_subclass.dll|1|found the procedure of the caller's window of class "Edit" (control id 1002) replaced by one at leaves_looked_up_subclass.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_walked_hook.dll|1|found a window hook (SetWindowsHookEx, WH_GETMESSAGE) with its procedure at leaves_walked_hook.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_walked_ctrl_handler.dll|1|found a console Ctrl handler (SetConsoleCtrlHandler) at leaves_walked_ctrl_handler.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_ntdll_fiber_slot.dll|1|found a fiber-local storage slot (FlsAlloc, slot|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_walked_subclass.dll|1|found the procedure of the caller's window of class "Edit" (control id 1002) replaced by one at leaves_walked_subclass.dll+0x|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_thread_scheduling.dll|1|found the thread's priority set to highest (SetThreadPriority) from normal, left by GetMyText|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_thread_scheduling.dll|1|the thread's processor affinity set to mask 1 (SetThreadAffinityMask) from mask|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_detach_apartment.dll|1|found COM initialised on the thread (CoInitialize(Ex)), left by its DllMain at the unload|--repeat 0 --generated 0 --fail-alloc none
tests/fixtures/leaves_dll_directory.dll|1|a folder added to the library search (AddDllDirectory), left by GetMyText|--repeat 0
tests/checker/libs/leaks_small_block.dll|1|FAIL no-memory-leak: expected nothing of the process's memory (its heaps, committed and reserved memory, loaded modules) to grow with loads, calls and unloads; found 512 bytes in use in the heaps (at most 32 bytes)|--repeat 30 --generated 0 --fail-alloc none
tests/checker/libs/reserves_memory.dll|1|found 64.0 KiB of private address space (reserved or committed) (at most 4.0 KiB) per load over loads 4 to 30|--repeat 30 --generated 0 --fail-alloc none
tests/fixtures/leaves_critical_section.dll|1|FAIL no-lock-left: expected every critical section the library initialised in its memory deleted again, and no SRW lock of its held when it goes; found a critical section at leaves_critical_section.dll+0x|--repeat 0 --generated 0
tests/fixtures/leaves_held_lock.dll|1|found an SRW lock at leaves_held_lock.dll+0x|--repeat 0 --generated 0
tests/fixtures/leaves_loaded_module.dll|1|FAIL no-module-left: expected every module the library loaded with LoadLibrary freed again, so that none stays in the process; found a reference to sensapi.dll (LoadLibrary), never freed, left by GetMyText; Korvane freed it once the library was unloaded|--repeat 0 --generated 0
tests/checker/libs/loads_in_dllmain.dll|1|FAIL no-load-in-dllmain: expected no LoadLibrary or FreeLibrary inside its DllMain that loads or unloads a module, which runs that module's DllMain under the loader's lock; found LoadLibraryW("icmp.dll") in its DllMain at the load|--repeat 0 --generated 0
tests/checker/libs/loads_in_dllmain.dll|1|!FAIL no-module-left|--repeat 0 --generated 0
tests/checker/libs/waits_in_dllmain.dll|1|FAIL no-wait-in-dllmain: expected no wait for a thread inside its DllMain (a thread needs the loader's lock, which DllMain holds, to end); found WaitForSingleObject for a thread in its DllMain at the load|--repeat 0 --generated 0
tests/checker/libs/slow_dllmain.dll|0|WARN load-time: expected its load, DllMain included, to take at most 200 ms (every press pays it); found |--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/slow_dllmain.dll|0| ms: Korvane loads the library at every press, so every press waits as long|--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/slow_dllmain.dll|1|WARN load-time|--repeat 0 --generated 0 --fail-alloc none --strict
tests/checker/libs/writes_failed_alloc.dll|1|FAIL alloc-failure-handled: expected GetMyText to cope when KorvaneAlloc fails (returns NULL): no fault, and an answer of NULL or of what it could make; found "The library writes_failed_alloc.dll read or wrote memory it may not touch.|--repeat 0 --generated 0
tests/checker/libs/writes_failed_alloc.dll|0|!FAIL|--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/faults_for_unpaired.dll|1|FAIL no-fault: expected GetMyText to return with no fault or exception escaping; found "The library faults_for_unpaired.dll read or wrote memory it may not touch.|--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/faults_for_page_lengths.dll|0|!FAIL|--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/faults_for_page_lengths.dll|1|FAIL no-fault: expected GetMyText to return with no fault or exception escaping; found "The library faults_for_page_lengths.dll read or wrote memory it may not touch.|--repeat 0 --seed 1 --fail-alloc none
tests/checker/libs/faults_for_page_lengths.dll|1|again: KorvaneCheck --input-file dumps\faults_for_page_lengths-seed1-|--repeat 0 --seed 1 --fail-alloc none --dump-dir dumps
tests/checker/libs/faults_for_page_lengths.dll|1|FAIL no-fault|--input-file dumps\faults_for_page_lengths-seed1-3.txt --repeat 0
tests/checker/libs/malloc_answer.dll|1|FAIL answer-block: expected null, or 4 bytes past the start of a live block of the host's memory manager; found address|--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/malloc_answer.dll|1|(Korvane shows "Invalid pointer operation"): the answer must come from the host's memory manager, not from malloc, new, HeapAlloc or a static buffer (make it with KorvaneMakeAnswer or KorvaneAllocAnswer|--repeat 0 --generated 0 --fail-alloc none
tests/checker/libs/malloc_answer.dll|1|in 6 rounds: empty, ascii, polish, pairs, unpaired and 1mib|--repeat 0 --generated 0 --fail-alloc none
bin/mySampleLibrary.dll|0|PASS no-late-call: expected nothing of the library's called after its unload|--verbose --repeat 0
bin/mySampleLibrary.dll|2|KorvaneCheck: --repeat takes 0 (no leak check) or a count from 10 to 100000|--repeat 5
bin/mySampleLibrary.dll|2|KorvaneCheck: --timeout takes whole seconds from 1 to 86400|--timeout 0
TABLE
rm -f "$output"
echo "$cases cases, $failures failed"
[ "$failures" -eq 0 ]
