// Hidden command runner: one command line through the system's command
// processor, without a window, its standard output and error captured.
#pragma once

#include <string>
#include <string_view>

namespace zelvona {

// The system's temporary folder (GetTempPathW), always ending in a backslash;
// empty only when the system cannot report one.
std::wstring GetTempDir();

// The system folder (GetSystemDirectoryW), always ending in a backslash; empty
// only when the system cannot report one. The system's own tools live there.
std::wstring GetSystemDir();

// Runs `cmd.exe /C <command>` hidden, in `workingFolder` (the temporary folder
// when empty), and returns everything the command wrote to its standard output
// and standard error, in the order written, as the bytes it wrote (the console
// programs' own code page; line ends kept). Blocks until the command processor
// has ended, without processing window messages.
//
// Nothing is reported: a command that cannot be started, or a pipe that cannot
// be created (then nothing is started), gives an empty text. The command's exit
// status is not looked at; the command processor's error texts go to standard
// error and are therefore part of the result.
//
// cmd.exe is the one in the system folder, never one that happens to lie beside
// the setup program or in the current folder.
std::string RunHiddenCommand(std::wstring_view command, std::wstring_view workingFolder = {});

} // namespace zelvona
