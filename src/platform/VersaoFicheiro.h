#pragma once
// What tells one version of a file from another without reading it.
#include <sys/stat.h>

#include <QtGlobal>

namespace vorn::platform {

inline qint64 nanossegundos(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// A file renamed over the path, or one changed in place, differs in one of
// these.
struct VersaoFicheiro {
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t tamanho = 0;
    qint64 modificado = 0, alterado = 0; // ns
    bool operator==(const VersaoFicheiro&) const = default;
};

inline VersaoFicheiro versaoDe(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, nanossegundos(st.st_mtim), nanossegundos(st.st_ctim)};
}

} // namespace vorn::platform
