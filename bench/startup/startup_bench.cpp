// Start-up as a user meets it: the program itself started as a fresh process
// on an X server of its own (Xvfb), timed from the launch to the first
// painting of its main window on the screen (seen through the X server's
// damage reports), less the splash's 2 s minimum time; on the full-scale
// synthetic toponymy database. Beside it: the launch to the splash's first
// painting, and the peak memory of the program when its main window is up.
//
//   bench_startup [folder]   (default: a folder under the system temp folder;
//                             the synthetic database is generated once there)
#include "PastaBench.h"
#include "app/Arranque.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vorn;
using bench::mediana;
using Relogio = std::chrono::steady_clock;

namespace {

double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Xvfb on a free display; the display's name, empty when it would not start.
std::string iniciaXvfb(pid_t& pid)
{
    int canal[2];
    if (pipe(canal) != 0)
        return {};
    pid = fork();
    if (pid == 0) {
        close(canal[0]);
        const std::string fd = std::to_string(canal[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(canal[1]);
    std::string numero;
    char c;
    while (read(canal[0], &c, 1) == 1 && c != '\n')
        numero += c;
    close(canal[0]);
    return numero.empty() ? std::string() : ":" + numero;
}

xcb_atom_t atomo(xcb_connection_t* x, const char* nome)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(nome)), nome),
                                                       nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

// The window's title in UTF-8 (_NET_WM_NAME).
std::string titulo(xcb_connection_t* x, xcb_window_t w)
{
    static const xcb_atom_t nome = atomo(x, "_NET_WM_NAME");
    const xcb_get_property_cookie_t c = xcb_get_property(x, 0, w, nome, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* r = xcb_get_property_reply(x, c, nullptr);
    std::string t;
    if (r) {
        t.assign(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
        free(r);
    }
    return t;
}

struct Volta {
    double splash = -1, principal = -1; // ms from the launch
    long picoKb = 0;
    int estado = 0;
};

// One launch of the program: the times of the first painting of the splash
// and of the main window, then the program is ended.
Volta lanca(xcb_connection_t* x, const char* programa, const std::string& ecra,
            const QString& pasta)
{
    Volta v;
    const std::string tituloPrincipal = "Localização de Informação";
    const std::string home = QFile::encodeName(pasta).toStdString();
    const auto t0 = Relogio::now();
    const pid_t filho = fork();
    if (filho == 0) {
        setenv("DISPLAY", ecra.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("VORN_HOME", home.c_str(), 1);
        execl(programa, programa, static_cast<char*>(nullptr));
        _exit(127);
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    std::map<xcb_window_t, bool> vistas;
    const auto limite = t0 + std::chrono::seconds(60);
    while (v.principal < 0 && Relogio::now() < limite) {
        xcb_generic_event_t* e = xcb_poll_for_event(x);
        if (!e) {
            if (xcb_connection_has_error(x))
                break;
            pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        const auto agora = Relogio::now();
        const int tipo = e->response_type & 0x7F;
        if (tipo == XCB_CREATE_NOTIFY) {
            // Every new window reports its painting from its first.
            const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
            xcb_damage_create(x, xcb_generate_id(x), c->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(x);
        } else if (tipo == damage->first_event + XCB_DAMAGE_NOTIFY) {
            const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            if (!vistas[d->drawable]) {
                vistas[d->drawable] = true;
                const std::string t = titulo(x, d->drawable);
                if (t == "VORN" && v.splash < 0)
                    v.splash = ms(agora - t0);
                else if (t == tituloPrincipal)
                    v.principal = ms(agora - t0);
            }
        }
        free(e);
    }
    kill(filho, SIGTERM);
    int estado = 0;
    rusage uso{};
    wait4(filho, &estado, 0, &uso);
    v.picoKb = uso.ru_maxrss;
    v.estado = estado;
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    bench::plataformaSemEcra();
    QCoreApplication qapp(argc, argv);
    const QString pasta =
        bench::preparaPasta(argc, argv, QStringLiteral("vorn-bench-startup"), QStringLiteral("CDOS Évora"));

    pid_t xvfb = 0;
    const std::string ecra = iniciaXvfb(xvfb);
    if (ecra.empty()) {
        std::fprintf(stderr, "Xvfb did not start (scripts/install-deps installs it)\n");
        return 1;
    }
    xcb_connection_t* x = xcb_connect(ecra.c_str(), nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no connection to %s\n", ecra.c_str());
        kill(xvfb, SIGTERM);
        return 1;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "the X server has no damage extension\n");
        kill(xvfb, SIGTERM);
        return 1;
    }
    xcb_discard_reply(x, xcb_damage_query_version(x, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION).sequence);
    xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, raiz, XCB_CW_EVENT_MASK, &mascara);
    xcb_flush(x);

    constexpr int voltas = 7;
    std::vector<double> splash, principal;
    long pico = 0;
    for (int i = 0; i < voltas; ++i) {
        const Volta v = lanca(x, VORN_PROGRAMA, ecra, pasta);
        if (v.principal < 0) {
            std::fprintf(stderr, "the program ended before its main window was painted (status %d)\n", v.estado);
            kill(xvfb, SIGTERM);
            return 1;
        }
        splash.push_back(v.splash);
        principal.push_back(v.principal);
        pico = std::max(pico, v.picoKb);
    }
    xcb_disconnect(x);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    const double minimo = app::Arranque::TEMPO_MINIMO_MS;
    std::printf("fresh process of the program on Xvfb, median of %d launches:\n", voltas);
    std::printf("  launch to the splash painted:          %8.1f ms\n", mediana(splash));
    std::printf("  launch to the main window painted:     %8.1f ms (min %.1f)\n", mediana(principal),
                *std::min_element(principal.begin(), principal.end()));
    std::printf("  beyond the %.0f ms minimum splash time: %8.1f ms   (goal < 300 ms)\n", minimo,
                mediana(principal) - minimo);
    std::printf("  peak memory of the program:            %8.1f MB   (goal < 100 MB)\n", pico / 1024.0);
    return 0;
}
