// Start-up as a user meets it: the program itself started as a fresh process
// on an X server of its own (Xvfb), timed from the launch to the first
// painting of its main window on the screen (seen through the X server's
// damage reports), less the splash's 2 s minimum time; on the full-scale
// synthetic toponymy database. Beside it: the launch to the splash's first
// painting, the splash's time on the screen (its first painting to its
// unmapping), then the first click on land ("Calcular >>" on a toponym's
// position) and the first search of the largest district ("Pesquisar", every
// toponym) in that same fresh process, and the peak memory of the program.
//
// The program is this benchmark's own executable run with --programa: the
// program's run (app::correPrograma, as its main calls it), which after the
// hand-over to the main window clicks through it as an operator would and
// writes its figures to its standard output. Maps are recorded, not handed
// to a viewer.
//
//   bench_startup [folder]   (default: a folder under the system temp folder;
//                             the synthetic database is generated once there)
#include "PastaBench.h"
#include "app/Arranque.h"
#include "app/Inicio.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "platform/Database.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>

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
#include <poll.h>
#include <string>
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
    if (pipe(canal) != 0) return {};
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
    while (read(canal[0], &c, 1) == 1 && c != '\n') numero += c;
    close(canal[0]);
    return numero.empty() ? std::string() : ":" + numero;
}

xcb_atom_t atomo(xcb_connection_t* x, const char* nome)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(nome)), nome), nullptr);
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
    double splash = -1, principal = -1, splashFechado = -1; // ms from the launch
    double splashPintado = -1, splashEscondido = -1;        // ms from the launch, as the program saw them
    double clique = -1, pesquisa = -1;                      // ms, in the program
    int nos = -1;
    std::string freguesia;
    long picoKb = 0;
    int estado = 0;
};

// What the program is asked to do once its main window is up.
struct Pedido {
    std::string x, y, distrito;
};

// The program's run with a harness: after the hand-over, the first click on
// land and the first search, timed inside the program; the figures on one
// line of the standard output, then the program ends.
int comoPrograma(int argc, char** argv, const Pedido& p)
{
    QApplication app(argc, argv);
    // The splash's first painting and its closing as the program sees them
    // (the X server's first damage report may come after a later painting).
    struct Splash : QObject {
        double pintado = -1, fechado = -1;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            const double agora = std::chrono::duration<double, std::milli>(Relogio::now().time_since_epoch()).count();
            if (e->type() == QEvent::Paint && pintado < 0)
                pintado = agora;
            else if (e->type() == QEvent::Hide && fechado < 0 && pintado >= 0)
                fechado = agora;
            return QObject::eventFilter(o, e);
        }
    } splash;
    return app::correPrograma(app, [&](app::Programa& programa, app::Arranque& arranque) {
        arranque.installEventFilter(&splash);
        platform::setShell(std::make_unique<platform::RecordingShell>());
        QObject::connect(&arranque, &app::Arranque::terminado, &arranque, [&] {
            if (arranque.desfecho() != app::Arranque::Desfecho::JanelaPrincipal) {
                std::printf("sem janela principal\n");
                std::fflush(stdout);
                return;
            }
            // The operator's first click comes once the window is on the screen.
            QTimer::singleShot(300, &arranque, [&] {
                auto* w = programa.instancia<app::CartLocalizacaoOcorrencias_light>();
                w->Option1->setChecked(true);
                w->Text2->setText(QString::fromStdString(p.x));
                w->Text1->setText(QString::fromStdString(p.y));
                QElapsedTimer t;
                t.start();
                w->Calcular->click();
                const double clique = double(t.nsecsElapsed()) / 1e6;
                const QString freguesia = w->txtFreguesia->text();

                w->OptTopo->setChecked(true);
                w->ComDistrito->setEditText(QString::fromStdString(p.distrito));
                w->ComConcelho->setEditText(QString());
                w->letras->clear();
                w->OptmeioPalavra->setChecked(true);
                t.restart();
                w->Command9->click();
                app.processEvents();
                const double pesquisa = double(t.nsecsElapsed()) / 1e6;
                const QAbstractItemModel* modelo = w->TVLocais->model();
                const QModelIndex raiz = modelo ? modelo->index(0, 0) : QModelIndex();
                std::printf("splash %.3f %.3f clique %.3f pesquisa %.3f nos %d freguesia %s\n", splash.pintado,
                            splash.fechado, clique, pesquisa, raiz.isValid() ? modelo->rowCount(raiz) : -1,
                            freguesia.toUtf8().constData());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    });
}

// One launch of the program: the times of the first painting of the splash
// and of the main window, then the program is ended.
Volta lanca(xcb_connection_t* x, const char* programa, const std::string& ecra, const QString& pasta,
            const Pedido& pedido)
{
    Volta v;
    const std::string tituloPrincipal = "Localização de Informação";
    const std::string home = QFile::encodeName(pasta).toStdString();
    int canal[2];
    if (pipe(canal) != 0) return v;
    const auto t0 = Relogio::now();
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
        dup2(canal[1], STDOUT_FILENO);
        close(canal[1]);
        setenv("DISPLAY", ecra.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("VORN_HOME", home.c_str(), 1);
        execl(programa, programa, "--programa", pedido.x.c_str(), pedido.y.c_str(), pedido.distrito.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(canal[1]);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    std::map<xcb_window_t, bool> vistas;
    xcb_window_t splash = XCB_WINDOW_NONE;
    const auto limite = t0 + std::chrono::seconds(60);
    while ((v.principal < 0 || v.splashFechado < 0) && Relogio::now() < limite) {
        xcb_generic_event_t* e = xcb_poll_for_event(x);
        if (!e) {
            if (xcb_connection_has_error(x)) break;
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
                if (t == "VORN" && v.splash < 0) {
                    v.splash = ms(agora - t0);
                    splash = d->drawable;
                } else if (t == tituloPrincipal)
                    v.principal = ms(agora - t0);
            }
        } else if (tipo == XCB_UNMAP_NOTIFY || tipo == XCB_DESTROY_NOTIFY) {
            const xcb_window_t w = tipo == XCB_UNMAP_NOTIFY ? reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window
                                                            : reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window;
            if (w == splash && splash != XCB_WINDOW_NONE && v.splashFechado < 0) v.splashFechado = ms(agora - t0);
        }
        free(e);
    }
    // The program's own figures, then its end.
    if (v.principal >= 0) {
        std::string linha;
        char c;
        pollfd p{canal[0], POLLIN, 0};
        while (Relogio::now() < limite && poll(&p, 1, 1000) >= 0) {
            if (read(canal[0], &c, 1) != 1 || c == '\n') break;
            linha += c;
        }
        char freguesia[512] = {};
        double pintado = -1, fechado = -1;
        std::sscanf(linha.c_str(), "splash %lf %lf clique %lf pesquisa %lf nos %d freguesia %511[^\n]", &pintado,
                    &fechado, &v.clique, &v.pesquisa, &v.nos, freguesia);
        const double zero = std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count();
        v.splashPintado = pintado - zero;
        v.splashEscondido = fechado - zero;
        v.freguesia = freguesia;
    }
    close(canal[0]);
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
    if (argc == 5 && std::strcmp(argv[1], "--programa") == 0) {
        int n = 1;
        return comoPrograma(n, argv, {argv[2], argv[3], argv[4]});
    }
    bench::plataformaSemEcra();
    QCoreApplication qapp(argc, argv);
    const QString pasta =
        bench::preparaPasta(argc, argv, QStringLiteral("vorn-bench-startup"), QStringLiteral("CDOS Évora"));

    // The largest district, and a toponym's position in it for the click.
    Pedido pedido;
    {
        const QSqlDatabase bd = platform::openDatabase(QDir(pasta).filePath(QStringLiteral("bd/portugal2002.sqlite")));
        QSqlQuery q = platform::query(bd, QStringLiteral("SELECT d.desig, MIN(c.Ine) FROM continente c "
                                                         "JOIN distritos d ON CAST(d.DD AS INTEGER) = c.Ine / 10000 "
                                                         "GROUP BY d.desig ORDER BY COUNT(*) DESC LIMIT 1"));
        if (!q.next()) {
            std::fprintf(stderr, "no toponym in the database\n");
            return 1;
        }
        pedido.distrito = q.value(0).toString().toStdString();
        QSqlQuery p = platform::query(bd,
                                      QStringLiteral("SELECT xx, yy FROM continente WHERE Ine / 10000 = ? "
                                                     "AND xx IS NOT NULL ORDER BY rowid LIMIT 1 OFFSET 100"),
                                      {q.value(1).toLongLong() / 10000});
        if (!p.next()) {
            std::fprintf(stderr, "no toponym with a position in %s\n", pedido.distrito.c_str());
            return 1;
        }
        pedido.x = std::to_string(std::llround(p.value(0).toDouble()));
        pedido.y = std::to_string(std::llround(p.value(1).toDouble()));
    }
    platform::closeAllDatabases();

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
    std::vector<double> splash, principal, noEcra, noPrograma, pintadoPrograma, clique, pesquisa;
    long pico = 0;
    int nos = -1;
    std::string freguesia;
    char programa[4096] = {};
    if (readlink("/proc/self/exe", programa, sizeof programa - 1) <= 0) {
        std::fprintf(stderr, "no path to this program\n");
        kill(xvfb, SIGTERM);
        return 1;
    }
    for (int i = 0; i < voltas; ++i) {
        const Volta v = lanca(x, programa, ecra, pasta, pedido);
        if (v.principal < 0 || v.splashFechado < 0 || v.clique < 0) {
            std::fprintf(stderr, "the program ended before its main window was painted and used (status %d)\n",
                         v.estado);
            kill(xvfb, SIGTERM);
            return 1;
        }
        splash.push_back(v.splash);
        principal.push_back(v.principal);
        noEcra.push_back(v.splashFechado - v.splash);
        noPrograma.push_back(v.splashEscondido - v.splashPintado);
        pintadoPrograma.push_back(v.splashPintado);
        clique.push_back(v.clique);
        pesquisa.push_back(v.pesquisa);
        pico = std::max(pico, v.picoKb);
        if (i > 0 && (v.nos != nos || v.freguesia != freguesia)) {
            std::fprintf(stderr, "launches disagree: %d and %d nodes, parish \"%s\" and \"%s\"\n", nos, v.nos,
                         freguesia.c_str(), v.freguesia.c_str());
            kill(xvfb, SIGTERM);
            return 1;
        }
        nos = v.nos;
        freguesia = v.freguesia;
    }
    xcb_disconnect(x);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    if (nos <= 0 || freguesia.empty() || freguesia.rfind("BD Desconhece", 0) == 0) {
        std::fprintf(stderr, "the click found no parish (\"%s\") or the search no toponym (%d)\n", freguesia.c_str(),
                     nos);
        return 1;
    }

    const double minimo = app::Arranque::TEMPO_MINIMO_MS;
    const double menorNoEcra = *std::min_element(noEcra.begin(), noEcra.end());
    const double menorNoPrograma = *std::min_element(noPrograma.begin(), noPrograma.end());
    std::printf("fresh process of the program on Xvfb, median of %d launches:\n", voltas);
    std::printf("  launch to the splash painted:          %8.1f ms (first damage report %.1f ms)\n",
                mediana(pintadoPrograma), mediana(splash));
    std::printf("  splash on the screen, painted to hidden: %6.1f ms (least %.1f; never under %.0f ms: %s)\n",
                mediana(noPrograma), menorNoPrograma, minimo, menorNoPrograma >= minimo ? "yes" : "NO");
    std::printf("    first damage report to unmapping:    %8.1f ms (least %.1f)\n", mediana(noEcra), menorNoEcra);
    std::printf("  launch to the main window painted:     %8.1f ms (min %.1f)\n", mediana(principal),
                *std::min_element(principal.begin(), principal.end()));
    std::printf("  beyond the %.0f ms minimum splash time: %8.1f ms   (goal < 300 ms)\n", minimo,
                std::max(0.0, mediana(principal) - minimo));
    std::printf("  first click on land (\"Calcular >>\"):   %8.1f ms   (goal < 30 ms; max %.1f) parish %s\n",
                mediana(clique), *std::max_element(clique.begin(), clique.end()), freguesia.c_str());
    std::printf("  first search, %s, every toponym:   %8.1f ms   (goal < 40 ms; max %.1f) %d nodes\n",
                pedido.distrito.c_str(), mediana(pesquisa), *std::max_element(pesquisa.begin(), pesquisa.end()), nos);
    std::printf("  peak memory of the program:            %8.1f MB   (goal < 100 MB)\n", pico / 1024.0);
    return menorNoPrograma >= minimo ? 0 : 1;
}
