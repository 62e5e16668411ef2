#pragma once

#include <QString>

// Folders and files that only the user who runs the app may read: the configuration
// (API credentials, proxy settings) and the data (TDLib's databases).
namespace PrivateFiles {

// Creates the folder and each missing parent with mode 0700; an existing folder at the
// path itself is tightened to 0700. False when it cannot be made or is not a folder.
bool ensureFolder(const QString &path);

// Creates the file empty with mode 0600 when missing, else tightens it to 0600. False when
// it cannot be created or is not a regular file.
bool ensureFile(const QString &path);

// The app's configuration and data folders.
void securePrivateFolders();

} // namespace PrivateFiles
