// Bringing a version's pictures back out of git into files: through the
// reader of cat-file's answers, each blob straight into its file's
// replacement, against the way the git history read them before, git's
// whole answer held as one string and cut into a string per blob, each
// then written whole. Pictures are random bytes (as photographs and
// paintings do not compress). Each benchmark reports the process's peak
// memory (max RSS) as a counter; it is the path's own only when the path
// runs alone in its process, as scripts/bench-stream runs each.
//
// Without BENCH_GIT_REPO, a repository of four pictures of 16 MB is made
// for the run. With it, the repository there is read, its blobs' ids one a
// line in its file "bench-ids" (made by `GitBlobReadBench --make-repository
// <folder> <count> <megabytes>`), once per benchmark.
#include "History/Git/GitBlobFiles.hpp"
#include "History/Git/GitBlobHash.hpp"
#include "History/Git/GitBlobReader.hpp"
#include "History/Git/GitImportStream.hpp"
#include "History/Git/GitProgram.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Process.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace plumet;

namespace {

constexpr const char *git = "/usr/bin/git";

fs::path makeFolder(const char *name) {
    std::string pattern = (fs::temp_directory_path() / name).string() + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// Stores `count` random pictures of `megabytes` each in a new repository
// at `root`, each written to a file and sent to git from it in pieces, and
// writes their ids to "bench-ids".
void makeRepository(const fs::path &root, int count, int megabytes) {
    fs::create_directories(root);
    GitProgram program(git, root);
    program.output({"init", "-q"});
    std::mt19937_64 random(7);
    GitImportStream stream;
    std::vector<std::string> ids;
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        fs::path file = root / ("picture-" + std::to_string(i) + ".png");
        {
            std::ofstream out(file, std::ios::binary);
            std::string piece(1 << 20, '\0');
            for (int mb = 0; mb < megabytes; ++mb) {
                for (std::size_t at = 0; at + 8 <= piece.size(); at += 8) {
                    auto word = random();
                    std::memcpy(piece.data() + at, &word, 8);
                }
                out.write(piece.data(), std::streamsize(piece.size()));
            }
        }
        GitBlobHash::File hashed = GitBlobHash::ofFile(file, std::uint64_t(1) << 40, false);
        if (hashed.fault != GitBlobHash::File::Fault::none)
            std::abort();
        stream.addBlob(GitImportStream::FileBlob{file, file.filename().string(), hashed.id,
                                                 std::uint64_t(hashed.stamp.size)});
        ids.push_back(hashed.id);
        files.push_back(file);
    }
    // As the git history stores pictures: in a pack, uncompressed.
    ProcessStreams streams;
    streams.input = [&](const ProcessStreams::Write &write) { stream.send(write); };
    GitProgram::Result stored =
        program.run({"-c", "fastimport.unpackLimit=0", "-c", "pack.compression=0", "-c",
                     "core.bigFileThreshold=1m", "fast-import", "--quiet"},
                    streams);
    if (!stored.succeeded) {
        std::cerr << stored.errorOutput;
        std::abort();
    }
    for (const fs::path &file : files)
        fs::remove(file);
    std::ofstream list(root / "bench-ids");
    for (const std::string &id : ids)
        list << id << "\n";
}

struct Repository {
    fs::path root;
    std::vector<std::string> ids;
    bool own = false;

    Repository() {
        if (const char *given = std::getenv("BENCH_GIT_REPO")) {
            root = given;
        } else {
            root = makeFolder("git-blob-bench");
            own = true;
            makeRepository(root, 4, 16);
        }
        std::ifstream list(root / "bench-ids");
        for (std::string id; std::getline(list, id);)
            ids.push_back(id);
        if (ids.empty())
            std::abort();
    }
    ~Repository() {
        if (own)
            fs::remove_all(root);
    }
};

const Repository &repository() {
    static Repository made;
    return made;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::uint64_t totalBytes(const fs::path &folder) {
    std::uint64_t total = 0;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

// The pictures through the reader, each straight into its file.
void streamedIntoFiles(const GitProgram &program, const std::vector<std::string> &ids,
                       const fs::path &out) {
    std::vector<GitBlobReader::Request> requests;
    std::vector<GitBlobFiles::Target> targets;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        requests.push_back({ids[i], std::uint64_t(1) << 40});
        std::string name = "picture-" + std::to_string(i) + ".png";
        targets.push_back({name, out / name, 0644});
    }
    fs::create_directories(out / "temporaries");
    GitBlobFiles files(std::move(targets), out / "temporaries");
    GitBlobReader::read(program, requests, files);
    fs::remove(out / "temporaries");
}

// The pictures as the git history read them before: git's whole answer in
// one string, cut into a string per blob, each written whole.
void throughOneString(const GitProgram &program, const std::vector<std::string> &ids,
                      const fs::path &out) {
    std::string request;
    for (const std::string &id : ids)
        request += id + "\n";
    std::string answer = program.output({"cat-file", "--batch"}, request);
    std::map<std::string, std::string> blobs;
    std::size_t at = 0;
    for (const std::string &id : ids) {
        std::size_t lineEnd = answer.find('\n', at);
        std::string_view header = std::string_view(answer).substr(at, lineEnd - at);
        at = lineEnd + 1;
        std::string_view sizeText = header.substr(header.rfind(' ') + 1);
        std::size_t size = 0;
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
        blobs.emplace(id, answer.substr(at, size));
        at += size + 1;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        FileSystem::ReplacementFile file(out / ("picture-" + std::to_string(i) + ".png"));
        file.write(blobs.at(ids[i]));
        file.commit(FileSystem::Durability::cached);
    }
}

void run(benchmark::State &state,
         void (*read)(const GitProgram &, const std::vector<std::string> &, const fs::path &)) {
    const Repository &repo = repository();
    GitProgram program(git, repo.root);
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        fs::path out = makeFolder("git-blob-bench-out");
        read(program, repo.ids, out);
        state.PauseTiming();
        bytes += totalBytes(out);
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(bytes));
    state.counters["blobs"] = double(repo.ids.size());
    state.counters["peak_MB"] = peakMegabytes();
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 5 && std::strcmp(argv[1], "--make-repository") == 0) {
        makeRepository(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        return 0;
    }
    bool given = std::getenv("BENCH_GIT_REPO") != nullptr;
    auto *streamed =
        benchmark::RegisterBenchmark("BM_GitBlobsStreamedIntoFiles", run, &streamedIntoFiles);
    auto *whole =
        benchmark::RegisterBenchmark("BM_GitBlobsThroughOneString", run, &throughOneString);
    for (auto *bench : {streamed, whole}) {
        bench->Unit(benchmark::kMillisecond)->UseRealTime();
        if (given)
            bench->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
