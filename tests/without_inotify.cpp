// Runs a program where inotify cannot be had, as on a kernel built without it: a seccomp filter
// makes inotify_init and inotify_init1 fail with ENOSYS, and the program inherits it.
//   without_inotify PROGRAM [ARGUMENT...]
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
constexpr unsigned native_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned native_arch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture known for this machine"
#endif

#ifdef __NR_inotify_init
constexpr unsigned inotify_init_call = __NR_inotify_init;
#else  // a machine that only has inotify_init1
constexpr unsigned inotify_init_call = __NR_inotify_init1;
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: without_inotify PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    sock_filter filter[] = {
        // Calls of another architecture's numbering pass untouched.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, native_arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_inotify_init1, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, inotify_init_call, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
        std::fprintf(stderr, "without_inotify: cannot install the filter: %s\n", std::strerror(errno));
        return 2;
    }
    // The filter holds before anything runs under it.
    if (inotify_init1(IN_CLOEXEC) >= 0 || errno != ENOSYS) {
        std::fprintf(stderr, "without_inotify: inotify is still there\n");
        return 2;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "without_inotify: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 2;
}
