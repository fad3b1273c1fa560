#pragma once
// What a benchmark's peer that keeps a table in memory asks at each call, by
// the rule the program follows once per operator action: one look at the
// path (device and inode: still the file open; size, mtime and ctime). When
// that look shows the file as it was seen just before its header was last
// read, changed more than 2 s before that, on a file system that stamps
// changes with this machine's clock, nothing more is read. Otherwise one read
// of the header's bytes 24 to 39 (change counter, page count, freelist trunk
// and count), and PRAGMA data_version only when they differ from those read
// last (always in write-ahead mode, whose commits leave the header).
#include <QByteArray>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

namespace vorn::bench {

class Frescura {
public:
    Frescura(sqlite3* db, QByteArray caminho) : db_(db), caminho_(std::move(caminho))
    {
        sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &versao_, nullptr);
        relogioLocal_ = relogioLocal(caminho_.constData());
    }
    ~Frescura() { sqlite3_finalize(versao_); }
    Frescura(const Frescura&) = delete;
    Frescura& operator=(const Frescura&) = delete;

    // True when the file is as it was at the last call (never at the first).
    bool igual()
    {
        struct stat st {};
        if (::stat(caminho_.constData(), &st) != 0) return esquece();
        const bool outro = primeira_ || st.st_dev != dev_ || st.st_ino != ino_;
        primeira_ = false;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        Visto visto{st.st_size, st.st_mtim, st.st_ctim, {}};
        clock_gettime(CLOCK_REALTIME_COARSE, &visto.quando);
        if (outro)
            esquece();
        else if (lido_ && relogioLocal_ && noCabecalho_.assente() && visto.mesmo(noCabecalho_))
            return true;
        noCabecalho_ = visto;
        return leCabecalho();
    }

private:
    // File systems that stamp a file's changes with this machine's clock.
    static bool relogioLocal(const char* caminho)
    {
        struct statfs fs {};
        if (::statfs(caminho, &fs) != 0) return false;
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:     // ext2, ext3, ext4
        case 0x58465342: // xfs
        case 0x9123683E: // btrfs
        case 0x01021994: // tmpfs
        case 0xF2F52010: // f2fs
        case 0x2FC12FC1: // zfs
            return true;
        default: return false;
        }
    }

    struct Visto {
        off_t tamanho = 0;
        timespec modificado{}, alterado{}, quando{};
        bool mesmo(const Visto& o) const
        {
            return tamanho == o.tamanho && igual(modificado, o.modificado) && igual(alterado, o.alterado);
        }
        bool assente() const { return alterado.tv_sec + 2 < quando.tv_sec; }
        static bool igual(const timespec& a, const timespec& b)
        {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        }
    };

    // The header read (bytes 18 to 39, in one read through the engine's
    // file), the data version read when it moved: true when neither moved.
    bool leCabecalho()
    {
        unsigned char b[22] = {};
        sqlite3_file* f = nullptr;
        const bool lido = sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &f) == SQLITE_OK && f
                          && f->pMethods && f->pMethods->xRead(f, b, sizeof b, 18) == SQLITE_OK && b[0] == 1
                          && b[1] == 1;
        const bool mesmoCabecalho = lido && lido_ && std::memcmp(b + 6, cabecalho_, sizeof cabecalho_) == 0;
        lido_ = lido;
        std::memcpy(cabecalho_, b + 6, sizeof cabecalho_);
        if (mesmoCabecalho) return true;
        std::int64_t v = -1;
        if (sqlite3_step(versao_) == SQLITE_ROW) v = sqlite3_column_int64(versao_, 0);
        sqlite3_reset(versao_);
        const bool igual = v >= 0 && v == versao_lida_;
        versao_lida_ = v;
        return igual;
    }

    bool esquece()
    {
        lido_ = false;
        versao_lida_ = -1;
        return false;
    }

    sqlite3* db_;
    QByteArray caminho_;
    sqlite3_stmt* versao_ = nullptr;
    bool relogioLocal_ = false, primeira_ = true, lido_ = false;
    std::int64_t versao_lida_ = -1;
    unsigned char cabecalho_[16] = {};
    Visto noCabecalho_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

} // namespace vorn::bench
