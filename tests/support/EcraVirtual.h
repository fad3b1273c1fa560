#pragma once
// A virtual screen for the tests that need real windows: Xvfb with the
// openbox window manager on a display of its own. While it lives, the
// programs started from the test find it through DISPLAY, and their per-user
// folders (settings, data, cache) are temporary ones; at the end every
// program started from the test meanwhile is ended, then the window manager
// and the screen, and the folders are removed. A test process that is killed
// leaves them to the watcher of its temporary folder (tests/support/main.cpp).
#include "support/VariavelAmbiente.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace vorn::teste {

class EcraVirtual {
public:
    explicit EcraVirtual(QSize tamanho = {1680, 1050}) : tamanho_(tamanho)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            porque_ = "Xvfb or openbox is not installed (scripts/install-deps installs them)";
            return;
        }
        if (!pasta_.isValid()) {
            porque_ = "no temporary folder";
            return;
        }
        // A free display, the number of which Xvfb writes once it is ready.
        servidor_.setProgram(xvfb);
        servidor_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"),
                                QStringLiteral("%1x%2x24").arg(tamanho.width()).arg(tamanho.height()),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        servidor_.setStandardErrorFile(QProcess::nullDevice());
        servidor_.start();
        QByteArray numero;
        const QDeadlineTimer limite(60000);
        while (!numero.contains('\n') && !limite.hasExpired() && servidor_.state() != QProcess::NotRunning) {
            servidor_.waitForReadyRead(200);
            numero += servidor_.readAllStandardOutput();
        }
        if (!numero.contains('\n')) {
            porque_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + numero.trimmed();
        // Should the test be killed with its screen, the watcher of its
        // temporary folder (tests/support/vigia) takes the display's lock
        // away by this.
        QFile registo(pasta_.filePath(QStringLiteral("x11")));
        if (registo.open(QIODevice::WriteOnly))
            registo.write(numero.trimmed() + ' ' + QByteArray::number(servidor_.processId()) + '\n');
        ambiente_.push_back(std::make_unique<VariavelAmbiente>("DISPLAY", display_));
        // The test's own windows may stay off screen; those of the programs
        // it starts come here.
        ambiente_.push_back(std::make_unique<VariavelAmbiente>("QT_QPA_PLATFORM", "xcb"));
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"}) {
            const QString p = pasta_.filePath(QString::fromLatin1(v).toLower());
            QDir().mkpath(p);
            ambiente_.push_back(std::make_unique<VariavelAmbiente>(v, QFile::encodeName(p)));
        }
        const QString runtime = pasta_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ambiente_.push_back(std::make_unique<VariavelAmbiente>("XDG_RUNTIME_DIR", QFile::encodeName(runtime)));
        // No network manager: the viewer opens on the offline map.
        ambiente_.push_back(std::make_unique<VariavelAmbiente>(
            "DBUS_SYSTEM_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + pasta_.filePath("sem-bus"))));
        x_ = xcb_connect(display_.constData(), nullptr);
        if (xcb_connection_has_error(x_)) {
            porque_ = "no connection to Xvfb";
            return;
        }
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        gestor_.setProgram(openbox);
        gestor_.setArguments({QStringLiteral("--sm-disable")});
        gestor_.setStandardOutputFile(QProcess::nullDevice());
        gestor_.setStandardErrorFile(QProcess::nullDevice());
        gestor_.start();
        // Ready once it has taken over the screen.
        const xcb_atom_t verifica = atomo("_NET_SUPPORTING_WM_CHECK");
        const QDeadlineTimer prontoAte(60000);
        while (valores(raiz_, verifica).empty() && !prontoAte.hasExpired() && gestor_.state() != QProcess::NotRunning)
            QThread::msleep(50);
        if (valores(raiz_, verifica).empty()) {
            porque_ = "openbox did not start";
            return;
        }
        pronto_ = true;
    }

    ~EcraVirtual()
    {
        // The programs started from the test while it lived, if not by it
        // directly, known by the settings folder of their environment, which
        // is this screen's own: each is ended.
        // Asked to end, then made to (a helper process of theirs may not
        // listen), until none is left.
        const QByteArray marca = "XDG_CONFIG_HOME=" + QFile::encodeName(pasta_.filePath("xdg_config_home"));
        for (int vez = 0; pasta_.isValid() && vez < 10; ++vez) {
            const std::vector<qint64> processos = doTeste(marca);
            if (processos.empty()) break;
            for (qint64 p : processos) ::kill(pid_t(p), vez == 0 ? SIGTERM : SIGKILL);
            const QDeadlineTimer limite(vez == 0 ? 20000 : 5000);
            for (qint64 p : processos)
                while (aCorrer(p) && !limite.hasExpired()) QThread::msleep(20);
        }
        if (x_) xcb_disconnect(x_);
        for (QProcess* p : {&gestor_, &servidor_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(30000)) {
                p->kill();
                p->waitForFinished();
            }
        }
        ambiente_.clear();
    }

    EcraVirtual(const EcraVirtual&) = delete;
    EcraVirtual& operator=(const EcraVirtual&) = delete;

    bool pronto() const { return pronto_; }
    const char* porqueNao() const { return porque_; }
    QSize tamanho() const { return tamanho_; }
    QString pasta() const { return pasta_.path(); }
    xcb_connection_t* x() const { return x_; }
    xcb_window_t raiz() const { return raiz_; }

    xcb_atom_t atomo(const char* nome) const
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, std::uint16_t(std::strlen(nome)), nome), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    std::vector<std::uint32_t> valores(xcb_window_t w, xcb_atom_t propriedade, std::uint32_t maximo = 1024) const
    {
        std::vector<std::uint32_t> v;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            x_, xcb_get_property(x_, 0, w, propriedade, XCB_GET_PROPERTY_TYPE_ANY, 0, maximo), nullptr);
        if (r && r->format == 32) {
            const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            v.assign(d, d + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return v;
    }

    // The windows the window manager lists.
    std::vector<xcb_window_t> janelas() const
    {
        const std::vector<std::uint32_t> v = valores(raiz_, atomo("_NET_CLIENT_LIST"));
        return {v.begin(), v.end()};
    }

    std::optional<qint64> pid(xcb_window_t w) const
    {
        const std::vector<std::uint32_t> v = valores(w, atomo("_NET_WM_PID"));
        if (v.empty()) return std::nullopt;
        return v.front();
    }

    xcb_window_t activa() const
    {
        const std::vector<std::uint32_t> v = valores(raiz_, atomo("_NET_ACTIVE_WINDOW"));
        return v.empty() ? xcb_window_t(XCB_WINDOW_NONE) : v.front();
    }

    bool visivel(xcb_window_t w) const
    {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, w), nullptr);
        const bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return v;
    }

    // The listed, visible windows of a process whose client area is at
    // least `minimo` (a program's small passing windows left out).
    std::vector<xcb_window_t> janelasDe(qint64 processo, QSize minimo = {480, 480}) const
    {
        std::vector<xcb_window_t> r;
        for (xcb_window_t w : janelas())
            if (pid(w) == processo && visivel(w)) {
                const QRect g = area(w);
                if (g.width() >= minimo.width() && g.height() >= minimo.height()) r.push_back(w);
            }
        return r;
    }

    // Once there is one, the window of a process.
    xcb_window_t esperaJanela(const std::function<std::optional<qint64>()>& processo, int esperaMs = 120000) const
    {
        const QDeadlineTimer limite(esperaMs);
        do {
            if (const auto p = processo()) {
                const std::vector<xcb_window_t> w = janelasDe(*p);
                if (!w.empty()) return w.front();
            }
            QThread::msleep(50);
        } while (!limite.hasExpired());
        return XCB_WINDOW_NONE;
    }

    // The client area of a window, on the screen.
    QRect area(xcb_window_t w) const
    {
        QRect r;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x_, xcb_get_geometry(x_, w), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, w, raiz_, 0, 0), nullptr);
        if (g && t) r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(g);
        std::free(t);
        return r;
    }

    // The window with its frame, on the screen.
    QRect moldura(xcb_window_t w) const
    {
        const std::vector<std::uint32_t> m = valores(w, atomo("_NET_FRAME_EXTENTS"));
        const QRect a = area(w);
        if (m.size() < 4) return a;
        return a.adjusted(-int(m[0]), -int(m[2]), int(m[1]), int(m[3]));
    }

    // Moves and resizes a window through the window manager, as the
    // operator does: its frame's top-left corner to `r`'s, its client area
    // to `r`'s size.
    void moveRedimensiona(xcb_window_t w, const QRect& r) const
    {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = atomo("_NET_MOVERESIZE_WINDOW");
        // North-west gravity, x, y, width and height given, from a pager.
        m.data.data32[0] = XCB_GRAVITY_NORTH_WEST | (0xfu << 8) | (2u << 12);
        m.data.data32[1] = std::uint32_t(r.x());
        m.data.data32[2] = std::uint32_t(r.y());
        m.data.data32[3] = std::uint32_t(r.width());
        m.data.data32[4] = std::uint32_t(r.height());
        xcb_send_event(x_, 0, raiz_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(x_);
    }

    // What the screen shows in `r`.
    QImage captura(const QRect& r) const
    {
        const QRect dentro = r.intersected(QRect(QPoint(0, 0), tamanho_));
        QImage imagem;
        xcb_get_image_reply_t* i = xcb_get_image_reply(
            x_,
            xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, raiz_, std::int16_t(dentro.x()), std::int16_t(dentro.y()),
                          std::uint16_t(dentro.width()), std::uint16_t(dentro.height()), ~0u),
            nullptr);
        if (i && i->depth == 24 && xcb_get_image_data_length(i) == dentro.width() * dentro.height() * 4)
            imagem = QImage(xcb_get_image_data(i), dentro.width(), dentro.height(), QImage::Format_RGB32).copy();
        std::free(i);
        return imagem;
    }

    // A screen grab of a window that has finished drawing: once it shows
    // what `pronta` looks for, and the same in a few grabs after; null when
    // that never comes.
    QImage capturaParada(xcb_window_t w, const std::function<bool(const QImage&)>& pronta, int esperaMs = 180000) const
    {
        QImage antes;
        int iguais = 0;
        const QDeadlineTimer limite(esperaMs);
        while (!limite.hasExpired()) {
            QThread::msleep(250);
            const QImage agora = captura(area(w));
            iguais = !agora.isNull() && agora == antes ? iguais + 1 : 0;
            if (iguais >= 6 && pronta(agora)) return agora;
            antes = agora;
        }
        ultima_ = antes;
        return {};
    }

private:
    // Running: neither ended nor left as a zombie.
    static bool aCorrer(qint64 p)
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(p));
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray s = f.readAll();
        const qsizetype fim = s.lastIndexOf(')');
        return fim > 0 && s.size() > fim + 2 && s.at(fim + 2) != 'Z';
    }

    // The running processes whose environment holds `marca`.
    static std::vector<qint64> doTeste(const QByteArray& marca)
    {
        std::vector<qint64> processos;
        for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool numero = false;
            const qint64 pid = p.toLongLong(&numero);
            if (!numero || pid == ::getpid() || !aCorrer(pid)) continue;
            QFile ambiente(QStringLiteral("/proc/%1/environ").arg(pid));
            if (ambiente.open(QIODevice::ReadOnly) && ambiente.readAll().split('\0').contains(marca))
                processos.push_back(pid);
        }
        return processos;
    }

public:
    mutable QImage ultima_; // the last grab of a window that never finished drawing

private:
    QSize tamanho_;
    QTemporaryDir pasta_;
    QProcess servidor_, gestor_;
    QByteArray display_;
    std::vector<std::unique_ptr<VariavelAmbiente>> ambiente_;
    xcb_connection_t* x_ = nullptr;
    xcb_window_t raiz_ = XCB_WINDOW_NONE;
    bool pronto_ = false;
    const char* porque_ = "";
};

// The state file in which the program's own process says how far it is.
inline QString leEstado(const QString& ficheiro)
{
    QFile f(ficheiro);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
inline void escreveEstado(const QString& ficheiro, const QString& texto)
{
    QSaveFile f(ficheiro);
    if (f.open(QIODevice::WriteOnly) && f.write(texto.toUtf8()) >= 0) f.commit();
}

// This test binary run again as the program's own process: only `teste`,
// with `variavel` naming its state file. At the end it is told to stop (a
// ".fim" file beside the state) and waited for.
class ProcessoDoTeste {
public:
    ProcessoDoTeste(const char* variavel, QString estado, const QString& teste) : estado_(std::move(estado))
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QString::fromLatin1(variavel), estado_);
        processo_.setProcessEnvironment(ambiente);
        processo_.setProgram(QCoreApplication::applicationFilePath());
        processo_.setArguments({QStringLiteral("--gtest_filter=") + teste});
        processo_.setProcessChannelMode(QProcess::ForwardedChannels);
        processo_.start();
    }
    ~ProcessoDoTeste()
    {
        QFile(estado_ + QStringLiteral(".fim")).open(QIODevice::WriteOnly);
        if (processo_.state() != QProcess::NotRunning && !processo_.waitForFinished(60000)) {
            processo_.kill();
            processo_.waitForFinished();
        }
    }
    ProcessoDoTeste(const ProcessoDoTeste&) = delete;
    ProcessoDoTeste& operator=(const ProcessoDoTeste&) = delete;

    bool iniciado() { return processo_.waitForStarted(); }
    qint64 pid() const { return processo_.processId(); }
    // Until `condicao` holds: false when `esperaMs` pass first or the
    // process ends.
    bool espera(const std::function<bool()>& condicao, int esperaMs) const
    {
        const QDeadlineTimer limite(esperaMs);
        while (!condicao()) {
            if (limite.hasExpired() || processo_.state() == QProcess::NotRunning) return false;
            QThread::msleep(50);
        }
        return true;
    }

private:
    QString estado_;
    QProcess processo_;
};

} // namespace vorn::teste
