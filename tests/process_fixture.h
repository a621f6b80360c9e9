// The programs as users meet them: a process run in a fresh temporary folder, judged by its
// standard output and error, its exit status and what it leaves in the folder.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace process_test {

namespace fs = std::filesystem;

struct result {
    std::string out, err;
    int status;  // the exit status, -1 when the process did not exit
};

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for their shadow
// memory: under them no address-space limit leaves a process room to start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizer_shadows_memory = true;
#elif defined(__has_feature)
constexpr bool sanitizer_shadows_memory = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool sanitizer_shadows_memory = false;
#endif
constexpr const char* no_room_under_sanitizer = "the sanitizer's shadow memory takes more address space than the limit leaves";

// How a run differs from a plain one.
struct run_options {
    long file_size_limit = -1;  // every write past it fails
    std::string descriptor_3;   // a file of the folder opened for reading as descriptor 3
    long address_space = -1;    // bounds the process's memory
    std::string stdout_path;    // standard output goes there instead of being captured
    bool one_processor = false;  // runs on one processor only, as under `taskset -c`
    // No thread or process can be started (RLIMIT_NPROC of 0), as an unprivileged user: as root
    // the process runs as `nobody`, which the folder must be open to (open_to_unprivileged).
    bool no_new_tasks = false;
};
inline run_options file_size_limit(long bytes) { run_options o; o.file_size_limit = bytes; return o; }
inline run_options descriptor_3(std::string name) { run_options o; o.descriptor_3 = std::move(name); return o; }
inline run_options address_space(long bytes) { run_options o; o.address_space = bytes; return o; }
inline run_options stdout_to(std::string path) { run_options o; o.stdout_path = std::move(path); return o; }

// Whether a program's output holds a byte a terminal would act on: a control byte but the line
// end, or DEL.
inline bool holds_terminal_controls(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; });
}

// A name with Escape (a title sequence), a bell and a line end, and how every message shows it
// with `ending` (an extension, say) appended.
inline const std::string hostile_name = "m\x1b]0;pwned\a\nq";
inline std::string hostile_shown(const std::string& ending = "") { return "'m'$'\\033'']0;pwned'$'\\a\\n''q" + ending + "'"; }

class fixture : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "briefing-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        dir = root / "work";
        fs::create_directory(dir);
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    static std::string read_path(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string read(const std::string& name) { return read_path(dir / name); }
    std::set<std::string> entries() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }

    // Runs `program` in the work folder with no standard input. Its output comes through pipes,
    // so a file size limit bounds only the files it writes.
    result run(const std::string& program, const std::vector<std::string>& args, const run_options& o = {}) {
        int out_pipe[2], err_pipe[2];
        if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {"", "pipe failed", -1};
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            const int i = open("/dev/null", O_RDONLY);
            const int so = o.stdout_path.empty() ? out_pipe[1]
                                                 : open(o.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (i < 0 || so < 0) _exit(127);
            dup2(i, STDIN_FILENO);
            dup2(so, STDOUT_FILENO);
            dup2(err_pipe[1], STDERR_FILENO);
            for (const int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], i}) close(fd);
            if (o.file_size_limit >= 0) {
                signal(SIGXFSZ, SIG_IGN);
                const auto size = static_cast<rlim_t>(o.file_size_limit);
                const rlimit limit{size, size};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (o.address_space >= 0) {
                const auto size = static_cast<rlim_t>(o.address_space);
                const rlimit limit{size, size};
                setrlimit(RLIMIT_AS, &limit);
            }
            if (o.one_processor) {
                cpu_set_t set;
                if (sched_getaffinity(0, sizeof set, &set) != 0) _exit(127);
                int first = 0;
                while (!CPU_ISSET(first, &set)) ++first;
                CPU_ZERO(&set);
                CPU_SET(first, &set);
                if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(127);
            }
            if (o.no_new_tasks) {
                // LeakSanitizer's check at the end starts a thread of its own.
                const char* const sanitizer = getenv("ASAN_OPTIONS");
                setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0").c_str(), 1);
                if (geteuid() == 0 && !become_unprivileged()) _exit(127);
                const rlimit none{0, 0};
                if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(127);
            }
            if (!o.descriptor_3.empty()) {
                const int fd = open(o.descriptor_3.c_str(), O_RDONLY);
                if (fd < 0 || dup2(fd, 3) < 0) _exit(127);
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out_pipe[1]);
        close(err_pipe[1]);
        result r{"", "", -1};
        pollfd ends[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        std::string* into[2] = {&r.out, &r.err};
        for (int open_ends = 2; open_ends > 0;) {
            if (poll(ends, 2, -1) < 0) break;
            for (int k = 0; k < 2; ++k) {
                if (ends[k].fd < 0 || ends[k].revents == 0) continue;
                char chunk[65536];
                const ssize_t got = ::read(ends[k].fd, chunk, sizeof chunk);
                if (got > 0) {
                    into[k]->append(chunk, static_cast<std::size_t>(got));
                } else {
                    close(ends[k].fd);
                    ends[k].fd = -1;
                    --open_ends;
                }
            }
        }
        int status = 0;
        waitpid(child, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    // `program` with `args` under each address-space limit from 32 MB to 256 MB, and with
    // `to_the_megabyte` at the smallest, to the megabyte, at which one processor passes (where the
    // threads' first try runs out and what is read again on one thread must fit as well), on one
    // processor and on all it may use: wherever one processor passes (status 0), all pass too,
    // printing the same and writing the same `output`. Returns at how many limits one processor
    // passed.
    int passes_with_threads_wherever_one_processor_does(const std::string& program,
                                                         const std::vector<std::string>& args,
                                                         const std::string& output, bool to_the_megabyte = false) {
        int passed = 0;
        // Whether one processor passes under the limit; where it does, all are compared with it.
        const auto one_passes_at = [&](long megabytes) {
            SCOPED_TRACE(std::to_string(megabytes) + " MB");
            run_options o = address_space(megabytes << 20);
            o.one_processor = true;
            fs::remove(dir / output);
            const result alone = run(program, args, o);
            if (alone.status != 0) return false;
            ++passed;
            const std::string written = read(output);
            fs::remove(dir / output);
            o.one_processor = false;
            const result all = run(program, args, o);
            EXPECT_EQ(all.status, 0) << all.err;
            EXPECT_TRUE(all.out == alone.out && all.err == alone.err);
            EXPECT_TRUE(read(output) == written);
            return true;
        };
        long failing = 0, passing = 0;  // the largest limit one processor failed under, the smallest it passed
        for (const long megabytes : {32, 40, 48, 56, 64, 80, 96, 128, 160, 192, 256}) {
            if (one_passes_at(megabytes)) {
                if (passing == 0) passing = megabytes;
            } else if (passing == 0) {
                failing = megabytes;
            }
        }
        while (to_the_megabyte && passing - failing > 1) {
            const long middle = (failing + passing) / 2;
            (one_passes_at(middle) ? passing : failing) = middle;
        }
        return passed;
    }

    // Whether a process of the tests can run as a user without privileges: as any user but root,
    // and as root when it may become `nobody`.
    static bool can_run_unprivileged() {
        if (geteuid() != 0) return true;
        const pid_t child = fork();
        if (child == 0) _exit(become_unprivileged() ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The work folder and all in it given to `nobody`, when the tests run as root, with a copy of
    // `program` there to run: the build folder may stand where `nobody` cannot reach (a checkout
    // in a folder only root may enter). Gives the program to run.
    std::string open_to_unprivileged(const std::string& program) {
        if (geteuid() != 0) return program;
        const fs::path copy = root / "unprivileged" / fs::path(program).filename();
        fs::create_directories(copy.parent_path());
        fs::copy_file(program, copy);
        EXPECT_EQ(chown(root.c_str(), nobody, nobody), 0);
        for (const auto& e : fs::recursive_directory_iterator(root)) EXPECT_EQ(lchown(e.path().c_str(), nobody, nobody), 0);
        return copy.string();
    }

    fs::path root, dir;

private:
    static constexpr uid_t nobody = 65534;
    static bool become_unprivileged() { return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0; }
};

}  // namespace process_test
