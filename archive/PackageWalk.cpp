#include "PackageWalk.h"

#include "ChunkCodec.h"
#include "Cp1250.h"
#include "WorkerPool.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace zelvona {
namespace {

// Chunks up to this size are read whole and inflated by a worker; a larger
// one (a valid stream can be padded) is streamed on the calling thread.
const size_t kMaxQueuedChunk = Deflater::Bound(ArchiveBufferSize) + 64 * 1024;

std::string Where(int64_t index, const std::string& name, int64_t offset) {
    return "chunk " + std::to_string(index) + " of \"" + Cp1250ToUtf8(name) +
           "\" (header at offset " + std::to_string(offset) + ")";
}

std::string Unsound(int64_t index, const std::string& name, int64_t offset) {
    return Where(index, name, offset) + " does not inflate to its size with a valid checksum";
}

// Reads and checks the next header. nullopt at the clean end of the package;
// `problem` is set when the header is damaged.
std::optional<TArchiveChunkHeader> NextHeader(BinaryFile& package, int64_t packageSize,
                                              std::string& problem) {
    EncodedChunkHeader bytes{};
    const int64_t at = package.Position();
    const size_t n = package.Read(bytes.data(), bytes.size());
    if (n == 0)
        return std::nullopt;
    if (n < bytes.size()) {
        problem = "header cut short at offset " + std::to_string(at);
        return std::nullopt;
    }
    if (const char* why = CheckChunkHeader(bytes, packageSize - package.Position())) {
        problem = std::string(why) + " (header at offset " + std::to_string(at) + ")";
        return std::nullopt;
    }
    TArchiveChunkHeader header = DecodeChunkHeader(bytes);
    if (!IsSafeStoredName(header.StoredName)) {
        problem = "stored name \"" + Cp1250ToUtf8(header.StoredName) +
                  "\" leads outside the destination folder (header at offset " +
                  std::to_string(at) + ")";
        return std::nullopt;
    }
    return header;
}

// Carries the visitor's own file errors past the walk's handler of read errors.
struct VisitorFailure {
    std::exception_ptr error;
};

struct InflateJob : PoolJob {
    std::vector<ChunkInflater>* inflaters = nullptr;
    std::unique_ptr<unsigned char[]> in = std::make_unique<unsigned char[]>(kMaxQueuedChunk);
    std::unique_ptr<unsigned char[]> out = std::make_unique<unsigned char[]>(ArchiveBufferSize + 1);
    size_t inSize = 0;
    int32_t uncompressed = 0;
    bool complete = false; // all its compressed bytes were in the package
    bool sound = false;
    int64_t index = 0;
    int64_t offset = 0;
    std::string name;

    void Run(int worker) override {
        sound = complete &&
                (*inflaters)[worker].InflateMemory(in.get(), inSize, uncompressed, out.get());
    }
};

// Inflates wanted chunks on `threads` workers and hands them to the visitor in
// order, up to threads + 1 chunks in flight: with one worker, reading and
// writing overlap inflating. A chunk too large to hold is streamed inline.
class InflatePipeline {
public:
    // Buffers, inflaters and threads are made on the first chunk that needs
    // them: a listing, or a package without the wanted file, needs none.
    explicit InflatePipeline(int threads) : threads_(threads) {}

    // The chunk whose header was just read; its data comes next in the package.
    // false: a failure was found (in order); `result` says which. Read errors raise.
    bool Add(BinaryFile& package, const TArchiveChunkHeader& header, int64_t index, int64_t offset,
             ChunkVisitor& visitor, WalkResult& result) {
        const auto compressed = static_cast<size_t>(header.CompressedSize);
        if (compressed > kMaxQueuedChunk) {
            if (!Drain(0, visitor, result))
                return false;
            if (!out_) {
                out_ = std::make_unique<unsigned char[]>(ArchiveBufferSize + 1);
                inline_.emplace();
            }
            if (!inline_->InflateFrom(package, header.CompressedSize, header.UncompressedSize,
                                      out_.get()))
                return Fail(result, WalkOutcome::Damaged,
                            Unsound(index, header.StoredName, offset));
            if (!visitor.OnData(out_.get(), static_cast<size_t>(header.UncompressedSize)))
                return Fail(result, WalkOutcome::StoreFailed,
                            Where(index, header.StoredName, offset));
            return true;
        }
        if (!pool_) {
            inflaters_ = std::vector<ChunkInflater>(static_cast<size_t>(threads_));
            pool_ = std::make_unique<WorkerPool>(threads_);
        }
        if (free_.empty() && slots_.size() <= static_cast<size_t>(threads_)) {
            slots_.push_back(std::make_unique<InflateJob>());
            slots_.back()->inflaters = &inflaters_;
            free_.push_back(slots_.back().get());
        }
        if (free_.empty() && !Drain(slots_.size() - 1, visitor, result))
            return false;
        InflateJob* job = free_.back();
        free_.pop_back();
        job->inSize = package.Read(job->in.get(), compressed);
        job->complete = job->inSize == compressed;
        job->uncompressed = header.UncompressedSize;
        job->index = index;
        job->offset = offset;
        job->name = header.StoredName;
        inflight_.push_back(job);
        pool_->Submit(*job);
        return true;
    }

    // Delivers finished chunks in order until no more than `keep` are in flight.
    bool Drain(size_t keep, ChunkVisitor& visitor, WalkResult& result) {
        while (inflight_.size() > keep) {
            InflateJob* job = inflight_.front();
            pool_->Wait(*job);
            inflight_.pop_front();
            free_.push_back(job);
            if (!job->sound)
                return Fail(result, WalkOutcome::Damaged,
                            Unsound(job->index, job->name, job->offset));
            if (!visitor.OnData(job->out.get(), static_cast<size_t>(job->uncompressed)))
                return Fail(result, WalkOutcome::StoreFailed,
                            Where(job->index, job->name, job->offset));
        }
        return true;
    }

private:
    static bool Fail(WalkResult& result, WalkOutcome outcome, std::string problem) {
        result.Outcome = outcome;
        result.Problem = std::move(problem);
        return false;
    }

    int threads_;
    std::optional<ChunkInflater> inline_;
    std::unique_ptr<unsigned char[]> out_;
    std::vector<ChunkInflater> inflaters_;
    std::vector<std::unique_ptr<InflateJob>> slots_;
    std::vector<InflateJob*> free_;
    std::deque<InflateJob*> inflight_;
    // Last: destroyed first, so every worker has stopped before the slots go.
    std::unique_ptr<WorkerPool> pool_;
};

} // namespace

int ResolveThreads(int setting) {
    if (setting > 0)
        return std::min(setting, 64);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 8);
}

WalkResult WalkPackage(BinaryFile& package, ChunkVisitor& visitor, int threads) {
    WalkResult result;
    // A failure seen while reading ahead counts only after every chunk before
    // it was delivered: the first failure in package order wins.
    WalkResult readAhead;
    InflatePipeline pipeline(threads);
    try {
        // From the start, wherever an earlier pass over a held package left it.
        package.Seek(0);
        const int64_t packageSize = package.Size();
        unsigned char signature[ArchiveSignatureSize];
        if (package.Read(signature, sizeof signature) != sizeof signature ||
            !std::equal(std::begin(signature), std::end(signature), ArchiveSignature.begin())) {
            result.Outcome = WalkOutcome::NotAPackage;
            result.Problem = "not a package: the signature is missing or wrong";
            return result;
        }
        std::string previousNamePart;
        int64_t index = 0;
        while (true) {
            const int64_t offset = package.Position();
            std::string problem;
            const auto header = NextHeader(package, packageSize, problem);
            if (!problem.empty()) {
                readAhead = {WalkOutcome::Damaged, problem};
                break;
            }
            if (!header)
                break;
            ++index;
            const std::string_view namePart = FileNamePart(header->StoredName);
            const bool beginsFile = index == 1 || namePart != previousNamePart;
            if (beginsFile) {
                previousNamePart = std::string(namePart);
                if (!pipeline.Drain(0, visitor, result))
                    return result;
            }
            bool wanted;
            try {
                wanted = visitor.OnHeader(*header, beginsFile);
            } catch (const FileError&) {
                throw VisitorFailure{std::current_exception()};
            }
            if (wanted) {
                if (!pipeline.Add(package, *header, index, offset, visitor, result))
                    return result;
            } else {
                package.Seek(package.Position() + header->CompressedSize);
            }
        }
    } catch (const VisitorFailure& failure) {
        std::rethrow_exception(failure.error); // the output cannot be created: the caller says why
    } catch (const FileError& e) {
        readAhead = {WalkOutcome::ReadFailed, e.what()}; // a failing read is not the end
    }
    if (!pipeline.Drain(0, visitor, result))
        return result;
    return readAhead;
}

} // namespace zelvona
