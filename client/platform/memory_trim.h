#pragma once

#include <QByteArray>
#include <QList>

// Gives back memory the process holds but does not use now: the free pages of every malloc
// arena, and the resident machine code of libraries that run only while shaders compile (a
// software rasteriser's LLVM), which the kernel reads back from the page cache if they run
// again. Code mappings are never written, so dropping their pages loses nothing.
namespace MemoryTrim {

struct Mapping {
    quintptr start = 0;
    quintptr end = 0;
};

// The code mappings (read and execute, not writable, private, backed by a file) of the
// libraries named in the /proc/<pid>/maps text whose file name starts with one of prefixes.
QList<Mapping> codeMappingsOf(const QByteArray &maps, const QList<QByteArray> &prefixes);

// The prefixes of the libraries whose code is dropped: LLVM, used by Mesa's llvmpipe.
QList<QByteArray> compilerLibraries();

// Drops the resident code of the libraries named by prefixes; returns the bytes of the
// mappings dropped.
qint64 dropCode(const QList<QByteArray> &prefixes);

// The read-only mappings backed by the files named in the /proc/<pid>/smaps text (a library's
// code and constants, private; resource files, shared) whose pages all still hold what the file
// holds: a private mapping with any page written since (smaps counts it as anonymous, like
// relocated data made read-only after loading) is left out, as is one whose smaps entry has no
// such count.
QList<Mapping> cleanMappingsOf(const QByteArray &smaps, const QList<QByteArray> &prefixes);

// The names of the files mapped into this process now (libraries, fonts, resource files).
QList<QByteArray> mappedFiles();

// Drops the resident pages of the clean read-only mappings of the files named by prefixes
// (cleanMappingsOf); they are read again from the file when used. Returns the bytes of the
// mappings dropped.
qint64 dropCleanPages(const QList<QByteArray> &prefixes);

// Trims the heap and drops the compiler libraries' resident code. Returns the bytes of code
// dropped (the heap's share is not known).
qint64 trim();

} // namespace MemoryTrim
