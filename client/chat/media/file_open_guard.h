#pragma once

#include <QString>

// Whether opening a local file with the desktop's default application may run code: a
// launcher (.desktop), a file with an executable bit, a script or a program by its name or
// its content. Such files are opened only after the user agrees.
namespace FileOpenGuard {
bool mayRunCode(const QString &path);
}
