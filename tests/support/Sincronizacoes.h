#pragma once
// Counts the calls that flush files to the disk (fsync, fdatasync,
// sync_file_range, syncfs, sync) that some work makes: it runs on a thread
// of its own under a system-call filter that catches them instead of making
// them (each is answered 0, as if it had flushed).
#include <atomic>
#include <functional>
#include <thread>

#if defined(__linux__) && defined(__x86_64__)
#include <csignal>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#endif

namespace vorn::testes {

namespace detalhe {
inline std::atomic<int>& sincronizacoesApanhadas()
{
    static std::atomic<int> n{0};
    return n;
}
} // namespace detalhe

// How many flushes `trabalho` asked for; -1 where this system cannot tell
// (the caller skips its check).
inline int sincronizacoes(const std::function<void()>& trabalho)
{
#if defined(__linux__) && defined(__x86_64__)
    struct sigaction nova {
    }, antiga{};
    nova.sa_flags = SA_SIGINFO;
    nova.sa_sigaction = [](int, siginfo_t*, void* contexto) {
        ++detalhe::sincronizacoesApanhadas();
        static_cast<ucontext_t*>(contexto)->uc_mcontext.gregs[REG_RAX] = 0;
    };
    if (sigaction(SIGSYS, &nova, &antiga) != 0) return -1;
    int r = -1;
    std::thread t([&] {
        sock_filter filtro[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 5, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fdatasync, 4, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sync_file_range, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_syncfs, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_sync, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        };
        sock_fprog programa{static_cast<unsigned short>(sizeof filtro / sizeof filtro[0]), filtro};
        // The filter holds for this thread only, and ends with it.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) != 0)
            return;
        detalhe::sincronizacoesApanhadas() = 0;
        trabalho();
        r = detalhe::sincronizacoesApanhadas();
    });
    t.join();
    sigaction(SIGSYS, &antiga, nullptr);
    return r;
#else
    (void)trabalho;
    return -1;
#endif
}

} // namespace vorn::testes
