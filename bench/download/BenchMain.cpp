// rw_bench_download [rounds] [MiB]: fetches one large file from the local
// content host over TLS with the engine (rw_fetch: range jobs and merge),
// with curl (one stream) and with aria2c -x2 -s2, in turn, each to a fresh
// file, and prints wall time, CPU time, peak memory and peak disk use (the
// blocks the peer's output folder holds, sampled while it runs) of every
// peer with the ratios to curl. Defaults: 3 rounds of a 1024 MiB file.
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds one peer's run. RunMeasured fills every field, and main may then clear bOk when the file's
// size or digest does not match.
struct _tagRun {
    double dWall = 0;        // seconds
    double dCpu = 0;         // seconds, user + system
    long nPeakKiB = 0;       // maximum resident set
    uint64_t nPeakDisk = 0;  // bytes: most blocks the output folder held at once
    bool bOk = false;
};

// Bytes of disk blocks that the files below the folder hold now (a
// preallocated file counts in full, a sparse one only where written).
uint64_t DiskUse(const fs::path& folder) {
    uint64_t nBytes = 0;
    std::error_code ec;
    // Counts only regular files, using lstat so links are not followed, at st_blocks * 512 bytes;
    // for example, 8 blocks count as 4096 bytes. The walk stops at the first error and returns
    // what it counted so far, which is 0 for a missing folder.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            nBytes += static_cast<uint64_t>(st.st_blocks) * 512;
    }
    return nBytes;
}

std::string LoadAverage() {
    // Reads the first three fields of /proc/loadavg, the 1-, 5- and 15-minute load averages. If
    // the file cannot be read, the result is just the two joining spaces.
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Runs argv with the given environment additions; measures it with wait4,
// and samples the disk use of the output folder while it runs.
_tagRun RunMeasured(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const fs::path& outFolder) {
    _tagRun run;
    std::atomic<bool> bDone{false};
    std::atomic<uint64_t> nPeakDisk{0};
    // The sampler polls the folder every 20 ms from before the fork until wait4 returns. Until it
    // is joined, it is the only writer of nPeakDisk.
    std::thread sampler([&] {
        while (!bDone) {
            nPeakDisk = std::max<uint64_t>(nPeakDisk, DiskUse(outFolder));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Wall time runs from before fork to after wait4, so it includes process start-up and exec.
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    // The child sets the extra variables in its own environment only, then replaces itself through
    // execvp, which searches PATH. If exec fails it reports the error and ends with 127 through
    // _exit, which runs no exit handlers and does not flush the stdio buffers copied from the
    // parent.
    if (pid == 0) {
        for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::perror(argv[0]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    auto t1 = std::chrono::steady_clock::now();
    bDone = true;
    sampler.join();
    // A last sample after the child has ended catches anything it wrote during the final 20 ms
    // interval.
    run.nPeakDisk = std::max<uint64_t>(nPeakDisk, DiskUse(outFolder));
    run.dWall = std::chrono::duration<double>(t1 - t0).count();
    // CPU time is the child's user plus system time from wait4, converted from seconds and
    // microseconds; ru_maxrss is in KiB on Linux.
    run.dCpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
    run.nPeakKiB = usage.ru_maxrss;
    // A run is good only on a normal exit with status 0, so a signal or an exec failure (127)
    // marks it failed.
    run.bOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string Sha256OfFile(const std::string& path) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::ifstream in(path, std::ios::binary);
    // Reads the file in 8 MiB pieces. The last, short read still reaches the digest through
    // gcount, and a file that cannot be opened yields the digest of no bytes.
    std::vector<char> buf(8 << 20);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        EVP_DigestUpdate(ctx, buf.data(), static_cast<size_t>(in.gcount()));
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, md, &n);
    EVP_MD_CTX_free(ctx);
    char hex[2 * EVP_MAX_MD_SIZE + 1];
    // Writes two hex digits per byte, 64 characters for SHA-256's 32 bytes. Each snprintf
    // terminator is overwritten by the next pair, and the string takes only 2 * n characters.
    for (unsigned int i = 0; i < n; ++i) std::snprintf(hex + 2 * i, 3, "%02x", md[i]);
    return std::string(hex, 2 * n);
}

void MakeSource(const std::string& path, uintmax_t nBytes) {
    std::error_code ec;
    // A file of the right size is reused as it is. The generator has a fixed seed, so a rewritten
    // file gets the same content every time.
    if (fs::file_size(path, ec) == nBytes && !ec) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 rng(20261216);
    // Each block holds 2^20 64-bit values, 8 MiB in all. n cuts the last block to what remains, so
    // 1024 MiB takes 128 full blocks and 1001 MiB ends with a 1 MiB piece.
    std::vector<uint64_t> block(1 << 20);
    for (uintmax_t done = 0; done < nBytes;) {
        for (auto& v : block) v = rng();
        size_t n = static_cast<size_t>(std::min<uintmax_t>(nBytes - done, block.size() * 8));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        done += n;
    }
}

std::map<std::string, std::string> ReadState(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Splits KEY=VALUE lines at the first '=', so a value may itself contain '='. Lines
        // without '=' are skipped, and a repeated key keeps its last value.
        size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper of the two middle values, for example index 2 of
    // four; no values give 0.
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The round count is not clamped, so zero rounds run no peer and leave every median at 0.
    // Later, nMiB << 20 turns MiB into bytes, making 1024 MiB 1,073,741,824 bytes.
    int nRounds = argc > 1 ? std::atoi(argv[1]) : 3;
    uintmax_t nMiB = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    fs::path dir = RW_BENCH_DIR;
    // rw_fetch is looked for beside this program, through the path of the running executable.
    fs::path self = fs::canonical("/proc/self/exe").parent_path();
    std::string fetch = (self / "rw_fetch").string();
    fs::create_directories(dir / "www");
    std::string source = (dir / "www" / "bench.bin").string();
    std::printf("preparing a %ju MiB source file...\n", nMiB);
    MakeSource(source, nMiB << 20);

    std::string script = RW_CONTENTHOST_SCRIPT;
    std::string state = (dir / "state").string();
    std::string start = script + " start " + (dir / "www").string() + " " + state + " >/dev/null";
    // The script serves the www folder, and its URL and CA are then read from state.env in the
    // state folder. A non-zero exit from the start command ends the bench.
    if (std::system(start.c_str()) != 0) {
        std::fprintf(stderr, "cannot start the content host\n");
        return 1;
    }
    auto values = ReadState(state + "/state.env");
    std::string url = values["RW_CONTENTHOST_URL"] + "/bench.bin";
    std::string ca = values["RW_CONTENTHOST_CA"];
    // The expected digest is computed once from the source and compared only in round 0.
    std::string expected = Sha256OfFile(source);

    struct Peer {
        std::string name;
        std::vector<std::string> args;  // "{out}" is replaced by the output folder
    };
    std::vector<Peer> peers = {
        {"curl", {"curl", "-sS", "--cacert", ca, "-o", "{out}/bench.bin", url}},
        {"engine", {fetch, url, ca}},
        {"aria2c",
         {"aria2c", "-x2", "-s2", "-q", "--ca-certificate=" + ca, "--allow-overwrite=true",
          "--auto-file-renaming=false", "-d", "{out}", "-o", "bench.bin", url}},
    };
    std::map<std::string, std::vector<_tagRun>> runs;
    std::printf("load before: %s; %u processors\n", LoadAverage().c_str(),
                std::thread::hardware_concurrency());
    int nFailed = 0;
    for (int round = 0; round < nRounds; ++round) {
        for (size_t k = 0; k < peers.size(); ++k) {
            // The starting peer rotates with the round. Round 0 runs curl, engine, aria2c; round 1
            // runs engine, aria2c, curl; round 2 runs aria2c, curl, engine. Over three rounds,
            // each peer runs once in each position.
            const Peer& peer = peers[(k + round) % peers.size()];
            fs::path out = dir / ("out-" + peer.name);
            fs::remove_all(out);
            fs::create_directories(out / "Downloads");
            std::vector<std::string> args;
            // Only the first {out} in each argument is replaced.
            for (std::string a : peer.args) {
                size_t at = a.find("{out}");
                if (at != std::string::npos) a.replace(at, 5, out.string());
                args.push_back(a);
            }
            ::sync();
            // HOME points into the peer's folder, and the engine's file is looked for in its
            // Downloads folder. The other peers write bench.bin straight into the folder.
            _tagRun run = RunMeasured(
                args, {{"HOME", out.string()}, {"RW_MACHINE_DIR", (out / "machine").string()}},
                out);
            std::string file =
                (peer.name == "engine" ? out / "Downloads" / "bench.bin" : out / "bench.bin")
                    .string();
            std::error_code ec;
            run.bOk = run.bOk && fs::file_size(file, ec) == (nMiB << 20);
            // Later rounds check the size alone; only round 0 hashes the file.
            if (run.bOk && round == 0) run.bOk = Sha256OfFile(file) == expected;
            if (!run.bOk) ++nFailed;
            std::printf(
                "round %d %-7s wall %6.2f s  cpu %6.2f s  peak %7.1f MiB  disk %7.1f MiB  %s\n",
                round + 1, peer.name.c_str(), run.dWall, run.dCpu, run.nPeakKiB / 1024.0,
                run.nPeakDisk / 1048576.0, run.bOk ? "ok" : "FAILED");
            std::fflush(stdout);
            // Failed runs are kept and count toward the medians.
            runs[peer.name].push_back(run);
            // Each output is removed at once, so the next peer starts without it on disk.
            fs::remove_all(out);
        }
    }
    std::system((script + " stop " + state + " >/dev/null").c_str());
    std::printf("load after: %s\n\n", LoadAverage().c_str());

    // Takes the median of one field over a peer's runs. Each ratio in the table divides by curl's
    // median of the same field.
    auto stat = [&](const std::string& name, auto field) {
        std::vector<double> v;
        for (const _tagRun& r : runs[name]) v.push_back(field(r));
        return Median(v);
    };
    auto wall = [](const _tagRun& r) { return r.dWall; };
    auto cpu = [](const _tagRun& r) { return r.dCpu; };
    auto mem = [](const _tagRun& r) { return r.nPeakKiB / 1024.0; };
    auto disk = [](const _tagRun& r) { return r.nPeakDisk / 1048576.0; };
    std::printf(
        "median of %d rounds, %ju MiB   wall s  (x curl)   cpu s  (x curl)   peak MiB (x curl)"
        "   disk MiB (x curl)\n",
        nRounds, nMiB);
    for (const Peer& peer : peers) {
        std::printf("%-8s %27.2f  (%5.2f)  %8.2f  (%5.2f)  %8.1f  (%5.2f)  %8.1f  (%5.2f)\n",
                    peer.name.c_str(), stat(peer.name, wall),
                    stat(peer.name, wall) / stat("curl", wall), stat(peer.name, cpu),
                    stat(peer.name, cpu) / stat("curl", cpu), stat(peer.name, mem),
                    stat(peer.name, mem) / stat("curl", mem), stat(peer.name, disk),
                    stat(peer.name, disk) / stat("curl", disk));
    }
    // Returns status 1 when any run failed its exit-status, size or digest check.
    return nFailed == 0 ? 0 : 1;
}
