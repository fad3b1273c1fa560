#include "platform/SubstituiFicheiro.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

QFileDevice::FileError erroDeEscrita(int e)
{
    return e == ENOSPC || e == EDQUOT ? QFileDevice::ResourceError : QFileDevice::WriteError;
}

QFileDevice::FileError erroDeAbertura(int e)
{
    return e == EMFILE || e == ENFILE || e == ENOSPC || e == EDQUOT ? QFileDevice::ResourceError
                                                                    : QFileDevice::OpenError;
}

// Writes every byte; false with errno set when one write fails.
bool escreveTudo(int fd, QByteArrayView conteudo)
{
    const char* p = conteudo.data();
    qsizetype falta = conteudo.size();
    while (falta > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(falta));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        falta -= n;
    }
    return true;
}

QFileDevice::FileError escreveNoLugar(const QByteArray& caminho, QByteArrayView conteudo)
{
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return erroDeAbertura(errno);
    const bool escrito = escreveTudo(fd, conteudo);
    const int e = errno;
    if (::close(fd) != 0 && escrito) return erroDeEscrita(errno);
    return escrito ? QFileDevice::NoError : erroDeEscrita(e);
}

} // namespace

QFileDevice::FileError substituiFicheiro(const QString& caminho, QByteArrayView conteudo, bool escritaDirecta)
{
    // A link stays a link: the file it leads to is replaced.
    QFileInfo info(caminho);
    for (int saltos = 0; saltos < 128 && info.isSymLink(); ++saltos) info.setFile(info.symLinkTarget());
    const QByteArray destino = QFile::encodeName(info.filePath());

    struct stat antigo {};
    const bool existe = ::stat(destino.constData(), &antigo) == 0;
    // Until it has the old file's permissions, no one else can read it.
    const mode_t modo = existe ? 0600 : 0666;
    QByteArray aoLado;
    int fd = -1;
    for (int tentativa = 0; tentativa < 64 && fd < 0; ++tentativa) {
        aoLado = destino + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd = ::open(aoLado.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int e = errno;
        if (escritaDirecta && e == EACCES) return escreveNoLugar(destino, conteudo);
        return erroDeAbertura(e);
    }
    const auto desiste = [&](QFileDevice::FileError erro) {
        ::unlink(aoLado.constData());
        return erro;
    };
    if (existe && ::fchmod(fd, antigo.st_mode & 07777) != 0) {
        ::close(fd);
        return desiste(QFileDevice::PermissionsError);
    }
    if (!escreveTudo(fd, conteudo)) {
        const int e = errno;
        ::close(fd);
        return desiste(erroDeEscrita(e));
    }
    if (::close(fd) != 0) return desiste(erroDeEscrita(errno));
    // An existing file is swapped with the new one in one step and then
    // removed: renamed over it, the file system would start writing the new
    // one to the disk there and then (ext4 does, to keep the old content
    // until the new one is on the disk).
    if (existe && S_ISREG(antigo.st_mode)
        && ::renameat2(AT_FDCWD, aoLado.constData(), AT_FDCWD, destino.constData(), RENAME_EXCHANGE) == 0) {
        ::unlink(aoLado.constData());
        return QFileDevice::NoError;
    }
    if (::rename(aoLado.constData(), destino.constData()) != 0) return desiste(QFileDevice::RenameError);
    return QFileDevice::NoError;
}

} // namespace vorn::platform
