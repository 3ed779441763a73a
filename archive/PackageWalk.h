// Reading a package front to back, shared by extraction, listing and
// verification.
//
// The walk checks every header before trusting it (limits, the data lying
// inside the package, a name that stays inside the destination) and passes
// unwanted chunks by seeking. Wanted chunks are inflated and checked, on
// several threads when asked, and delivered strictly in package order. The
// first failure in package order decides the outcome, whatever thread saw it.
#pragma once

#include "FileAccess.h"
#include "PackageFormat.h"

#include <cstdint>
#include <string>

namespace zelvona {

enum class WalkOutcome {
    Complete,    // read to its end, every wanted chunk sound and delivered
    NotAPackage, // no signature
    Damaged,     // a header or a wanted chunk's data breaks the format
    ReadFailed,  // the system could not read the package
    StoreFailed, // the visitor could not store a chunk's data (a short write)
};

struct WalkResult {
    WalkOutcome Outcome = WalkOutcome::Complete;
    std::string Problem; // what and where, for people
};

class ChunkVisitor {
public:
    virtual ~ChunkVisitor() = default;
    // Every sound header, in package order; `beginsFile` by the grouping rule.
    // When a chunk begins a file, all data before it has been delivered.
    // Returns whether this chunk's data is wanted. May raise (the output file
    // cannot be created): the walk lets that through.
    virtual bool OnHeader(const TArchiveChunkHeader& header, bool beginsFile) = 0;
    // The inflated data of a wanted chunk, in package order; false: not stored.
    virtual bool OnData(const unsigned char* data, size_t size) = 0;
};

// `threads` workers inflate; the calling thread reads, checks and delivers.
// The package is read from its start, wherever its position stood.
WalkResult WalkPackage(BinaryFile& package, ChunkVisitor& visitor, int threads);

// The thread count for a setting: 0 or less means the machine's cores, at most 8.
int ResolveThreads(int setting);

} // namespace zelvona
