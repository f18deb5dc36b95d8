// press_ctrl_c FILE COMMAND_LINE: runs COMMAND_LINE in this console, presses
// Ctrl+C there once FILE has something in it (at most 30 s on), and exits
// with the program's exit status. Built for Windows by checks.sh, run under
// Wine in a terminal, so that the program gets Ctrl+C as it does when
// started from a command prompt.
#include <stdio.h>
#include <windows.h>

// This process stays to report the status.
static BOOL WINAPI Ignore(DWORD event) {
  (void)event;
  return TRUE;
}

static BOOL HasContent(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(path, GetFileExInfoStandard, &data) &&
         (data.nFileSizeHigh != 0 || data.nFileSizeLow != 0);
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: press_ctrl_c FILE COMMAND_LINE\n");
    return 99;
  }
  SetConsoleCtrlHandler(Ignore, TRUE);
  STARTUPINFOW startup = {.cb = sizeof startup};
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, argv[2], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    fprintf(stderr, "press_ctrl_c: cannot start the program (error %lu)\n", GetLastError());
    return 99;
  }
  for (int waited = 0; !HasContent(argv[1]) && waited < 30000; waited += 50) {
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    fprintf(stderr, "press_ctrl_c: cannot press Ctrl+C (error %lu)\n", GetLastError());
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 99;
  GetExitCodeProcess(process.hProcess, &status);
  return (int)status;
}
