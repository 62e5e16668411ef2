#pragma once

#include "chat/composer/composer_temp_files.h"
#include "support/test_files.h"

// Media files made at test time; the composer's outgoing folder points into their folder too.
class MediaFiles : public TestFiles {
public:
    MediaFiles() { ComposerTempFiles::setDirectoryForTests(dir.filePath(QStringLiteral("outgoing"))); }
    ~MediaFiles() { ComposerTempFiles::setDirectoryForTests({}); }
};
