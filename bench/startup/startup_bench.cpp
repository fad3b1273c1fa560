// Start-up as a user meets it: the program itself started as a fresh process
// on an X server of its own (Xvfb), timed from the launch to the first
// painting of its main window on the screen (seen through the X server's
// damage reports), less the splash's 2 s minimum time; on the full-scale
// synthetic toponymy database, at 1, 2 and 4 times its toponyms. Beside it:
// the launch to the splash's first painting, the splash's time on the
// screen (its first painting to its unmapping), when the read-ahead of the
// toponymy handed over what it read beside when the splash was hidden; then,
// in that same fresh process, the first click on land ("Calcular >>" on a
// toponym's position) to the panel's pixels on the screen and to the map
// viewer started, and the first search of the largest district
// ("Pesquisar", every toponym) to the tree's pixels; and the peak memory of
// the program.
//
// The program is this benchmark's own executable run with --programa: the
// program's run (app::correPrograma, as its main calls it, with its real
// shell), which after the hand-over to the main window clicks through it as
// an operator would and writes its figures to its standard output. Its map
// viewer is vorn-bench-visualizador, which notes when it started and opens
// no window.
//
//   bench_startup [folder] [--toponimos=1,2,4]   (default folder: under the
//                  system temp folder, "-x<N>" for N times the toponyms; the
//                  synthetic databases are generated once there)
// Exits non-zero when a launch does not reach its figures, when a figure
// timed nothing or when a goal it prints is missed.
#include "PastaBench.h"
#include "Veredicto.h"
#include "app/Arranque.h"
#include "app/Inicio.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "platform/Database.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vorn;
using bench::mediana;

namespace {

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
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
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
    double leitura = -1;                                    // read-ahead handed over, ms from the launch
    double painel = -1, cliqueFim = -1, visualizador = -1;  // ms from the click
    double arvore = -1, pesquisaFim = -1;                   // ms from the search's click
    int nos = -1;
    std::string freguesia;
    long picoKb = 0;
    int estado = 0;
};

// What the program is asked to do once its main window is up.
struct Pedido {
    std::string x, y, distrito;
};

// A widget's place in its window, as the X server counts pixels.
QRect noEcra(const QWidget* c)
{
    const qreal r = c->devicePixelRatioF();
    const QPoint p = c->mapTo(c->window(), QPoint(0, 0));
    return {int(p.x() * r), int(p.y() * r), int(c->width() * r), int(c->height() * r)};
}

// The event loop run for `ms` (what waits is painted and sent to the server).
void espera(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// The program's run with a harness: after the hand-over, the first click on
// land and the first search, each once what comes before it is on the
// screen; the moments (the steady clock, ms) on one line of the standard
// output, then the program ends.
int comoPrograma(int argc, char** argv, const Pedido& p)
{
    QApplication app(argc, argv);
    // The splash's first painting and its closing as the program sees them
    // (the X server's first damage report may come after a later painting).
    struct Splash : QObject {
        double pintado = -1, fechado = -1;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && pintado < 0)
                pintado = bench::agoraMs();
            else if (e->type() == QEvent::Hide && fechado < 0 && pintado >= 0)
                fechado = bench::agoraMs();
            return QObject::eventFilter(o, e);
        }
    } splash;
    double leitura = -1;
    return app::correPrograma(app, [&](app::Programa& programa, app::Arranque& arranque) {
        arranque.installEventFilter(&splash);
        QObject::connect(&arranque, &app::Arranque::leituraAntecipadaEntregue, &arranque,
                         [&] { leitura = bench::agoraMs(); });
        QObject::connect(&arranque, &app::Arranque::terminado, &arranque, [&] {
            if (arranque.desfecho() != app::Arranque::Desfecho::JanelaPrincipal) {
                std::printf("sem janela principal\n");
                std::fflush(stdout);
                return;
            }
            // The operator's first click comes once the window is on the screen.
            QTimer::singleShot(300, &arranque, [&] {
                auto* w = programa.instancia<app::CartLocalizacaoOcorrencias_light>();
                const std::size_t abertas = bench::aberturas().size();
                w->Option1->setChecked(true);
                w->Text2->setText(QString::fromStdString(p.x));
                w->Text1->setText(QString::fromStdString(p.y));
                espera(200);
                const QRect painel = noEcra(w->txtFreguesia);
                const double clique = bench::agoraMs();
                w->Calcular->click();
                const double cliqueFim = bench::agoraMs();
                const std::optional<bench::Abertura> aberta = bench::esperaAbertura(abertas + 1);
                const QString freguesia = w->txtFreguesia->text();

                w->OptTopo->setChecked(true);
                w->ComDistrito->setEditText(QString::fromStdString(p.distrito));
                w->ComConcelho->setEditText(QString());
                w->letras->clear();
                w->OptmeioPalavra->setChecked(true);
                espera(200);
                const QRect arvore = noEcra(w->TVLocais->viewport());
                const double pesquisa = bench::agoraMs();
                w->Command9->click();
                const double pesquisaFim = bench::agoraMs();
                const QAbstractItemModel* modelo = w->TVLocais->model();
                const QModelIndex raiz = modelo ? modelo->index(0, 0) : QModelIndex();
                std::printf("splash %.3f %.3f leitura %.3f clique %.3f %.3f %.3f painel %d %d %d %d "
                            "pesquisa %.3f %.3f arvore %d %d %d %d nos %d freguesia %s\n",
                            splash.pintado, splash.fechado, leitura, clique, cliqueFim, aberta ? aberta->ms : -1.0,
                            painel.x(), painel.y(), painel.width(), painel.height(), pesquisa, pesquisaFim, arvore.x(),
                            arvore.y(), arvore.width(), arvore.height(), raiz.isValid() ? modelo->rowCount(raiz) : -1,
                            freguesia.toUtf8().constData());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    });
}

// A damage report of the main window: when it came and where.
struct Dano {
    double ms;
    QRect area;
};

// The first report at or after `desde` over `alvo`, in ms from `desde`.
double primeiroSobre(const std::vector<Dano>& danos, double desde, const QRect& alvo)
{
    for (const Dano& d : danos)
        if (d.ms >= desde && d.area.intersects(alvo)) return d.ms - desde;
    return -1;
}

// One launch of the program: the times of the first painting of the splash
// and of the main window, and the program's own figures against the main
// window's damage reports; then the program is ended.
Volta lanca(xcb_connection_t* x, const char* programa, const std::string& ecra, const QString& pasta,
            const Pedido& pedido)
{
    Volta v;
    const std::string tituloPrincipal = "Localização de Informação";
    const std::string home = QFile::encodeName(pasta).toStdString();
    int canal[2];
    if (pipe(canal) != 0) return v;
    const double t0 = bench::agoraMs();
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
    xcb_window_t splash = XCB_WINDOW_NONE, principal = XCB_WINDOW_NONE;
    std::vector<Dano> danos;
    std::string linha;
    double linhaLida = -1;
    const double limite = t0 + 60000;
    // Until the program's line has come and the server's reports of what
    // it painted last with it.
    while (bench::agoraMs() < limite && (linhaLida < 0 || bench::agoraMs() < linhaLida + 300)) {
        pollfd p[2] = {{xcb_get_file_descriptor(x), POLLIN, 0}, {canal[0], POLLIN, 0}};
        poll(p, linhaLida < 0 ? 2 : 1, 20);
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char c;
            while (linhaLida < 0 && read(canal[0], &c, 1) == 1) {
                if (c == '\n') {
                    linhaLida = bench::agoraMs();
                    break;
                }
                linha += c;
                pollfd mais{canal[0], POLLIN, 0};
                if (poll(&mais, 1, 0) <= 0) break;
            }
        }
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            const double agora = bench::agoraMs();
            const int tipo = e->response_type & 0x7F;
            if (tipo == XCB_CREATE_NOTIFY) {
                // Every new window reports each painting.
                const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                xcb_damage_create(x, xcb_generate_id(x), c->window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(x);
            } else if (tipo == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                if (!vistas[d->drawable]) {
                    vistas[d->drawable] = true;
                    const std::string t = titulo(x, d->drawable);
                    if (t == "VORN" && v.splash < 0) {
                        v.splash = agora - t0;
                        splash = d->drawable;
                    } else if (t == tituloPrincipal && principal == XCB_WINDOW_NONE) {
                        v.principal = agora - t0;
                        principal = d->drawable;
                    }
                }
                if (d->drawable == principal)
                    danos.push_back({agora, QRect(d->area.x, d->area.y, d->area.width, d->area.height)});
            } else if (tipo == XCB_UNMAP_NOTIFY || tipo == XCB_DESTROY_NOTIFY) {
                const xcb_window_t w = tipo == XCB_UNMAP_NOTIFY
                                           ? reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window
                                           : reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window;
                if (w == splash && splash != XCB_WINDOW_NONE && v.splashFechado < 0) v.splashFechado = agora - t0;
            }
            free(e);
        }
        if (xcb_connection_has_error(x)) break;
    }
    // The program's own figures, against the screen's.
    double pintado = -1, fechado = -1, leitura = -1, clique = -1, cliqueFim = -1, aberto = -1, pesquisa = -1,
           pesquisaFim = -1;
    int px = 0, py = 0, pw = 0, ph = 0, ax = 0, ay = 0, aw = 0, ah = 0;
    char freguesia[512] = {};
    if (std::sscanf(linha.c_str(),
                    "splash %lf %lf leitura %lf clique %lf %lf %lf painel %d %d %d %d pesquisa %lf %lf "
                    "arvore %d %d %d %d nos %d freguesia %511[^\n]",
                    &pintado, &fechado, &leitura, &clique, &cliqueFim, &aberto, &px, &py, &pw, &ph, &pesquisa,
                    &pesquisaFim, &ax, &ay, &aw, &ah, &v.nos, freguesia)
        == 18) {
        v.splashPintado = pintado - t0;
        v.splashEscondido = fechado - t0;
        v.leitura = leitura < 0 ? -1 : leitura - t0;
        v.cliqueFim = cliqueFim - clique;
        v.visualizador = aberto < 0 ? -1 : aberto - clique;
        v.painel = primeiroSobre(danos, clique, QRect(px, py, pw, ph));
        v.pesquisaFim = pesquisaFim - pesquisa;
        v.arvore = primeiroSobre(danos, pesquisa, QRect(ax, ay, aw, ah));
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

// The largest district, and a toponym's position in it for the click.
std::optional<Pedido> pedidoDa(const QString& pasta)
{
    Pedido pedido;
    const QSqlDatabase bd = platform::openDatabase(QDir(pasta).filePath(QStringLiteral("bd/portugal2002.sqlite")));
    QSqlQuery q = platform::query(bd, QStringLiteral("SELECT d.desig, MIN(c.Ine) FROM continente c "
                                                     "JOIN distritos d ON CAST(d.DD AS INTEGER) = c.Ine / 10000 "
                                                     "GROUP BY d.desig ORDER BY COUNT(*) DESC LIMIT 1"));
    if (!q.next()) {
        std::fprintf(stderr, "no toponym in the database\n");
        return std::nullopt;
    }
    pedido.distrito = q.value(0).toString().toStdString();
    QSqlQuery p = platform::query(bd,
                                  QStringLiteral("SELECT xx, yy FROM continente WHERE Ine / 10000 = ? "
                                                 "AND xx IS NOT NULL ORDER BY rowid LIMIT 1 OFFSET 100"),
                                  {q.value(1).toLongLong() / 10000});
    if (!p.next()) {
        std::fprintf(stderr, "no toponym with a position in %s\n", pedido.distrito.c_str());
        return std::nullopt;
    }
    pedido.x = std::to_string(std::llround(p.value(0).toDouble()));
    pedido.y = std::to_string(std::llround(p.value(1).toDouble()));
    return pedido;
}

// The figures of one size of the database.
struct Figuras {
    int fator = 1;
    std::vector<Volta> voltas;
    std::string distrito;
};

double medianaDe(const std::vector<Volta>& v, double Volta::*campo)
{
    std::vector<double> r;
    for (const Volta& x : v) r.push_back(x.*campo);
    return mediana(r);
}
double maiorDe(const std::vector<Volta>& v, double Volta::*campo)
{
    double m = -1;
    for (const Volta& x : v) m = std::max(m, x.*campo);
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--programa") == 0) {
        int n = 1;
        return comoPrograma(n, argv, {argv[2], argv[3], argv[4]});
    }
    std::vector<int> fatores{1, 2, 4};
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--toponimos=", 12) == 0) {
            fatores.clear();
            for (const QString& f : QString::fromLatin1(argv[i] + 12).split(QLatin1Char(',')))
                if (f.toInt() >= 1) fatores.push_back(f.toInt());
        } else {
            args.push_back(argv[i]);
        }
    }
    if (fatores.empty()) {
        std::fprintf(stderr, "usage: bench_startup [folder] [--toponimos=1,2,4]\n");
        return 2;
    }
    int nargs = int(args.size());
    bench::plataformaSemEcra();
    QCoreApplication qapp(nargs, args.data());

    pid_t xvfb = 0;
    const std::string ecra = iniciaXvfb(xvfb);
    if (ecra.empty()) {
        std::fprintf(stderr, "Xvfb did not start (scripts/install-deps installs it)\n");
        return 1;
    }
    const auto terminaXvfb = [&] {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    };
    xcb_connection_t* x = xcb_connect(ecra.c_str(), nullptr);
    const xcb_query_extension_reply_t* damage =
        xcb_connection_has_error(x) ? nullptr : xcb_get_extension_data(x, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "no connection to %s, or the X server has no damage extension\n", ecra.c_str());
        terminaXvfb();
        return 1;
    }
    xcb_discard_reply(x, xcb_damage_query_version(x, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION).sequence);
    xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, raiz, XCB_CW_EVENT_MASK, &mascara);
    xcb_flush(x);
    char programa[4096] = {};
    if (readlink("/proc/self/exe", programa, sizeof programa - 1) <= 0) {
        std::fprintf(stderr, "no path to this program\n");
        terminaXvfb();
        return 1;
    }

    constexpr int voltas = 7;
    const double minimo = app::Arranque::TEMPO_MINIMO_MS;
    std::vector<Figuras> todas;
    bench::Veredicto veredicto;
    for (const int fator : fatores) {
        const QString pasta = bench::preparaPasta(nargs, args.data(), QStringLiteral("vorn-bench-startup"),
                                                  QStringLiteral("CDOS Évora"), fator);
        bench::visualizadorNulo();
        const std::optional<Pedido> pedido = pedidoDa(pasta);
        platform::closeAllDatabases();
        if (!pedido) {
            terminaXvfb();
            return 1;
        }
        Figuras f{fator, {}, pedido->distrito};
        for (int i = 0; i < voltas; ++i) {
            const Volta v = lanca(x, programa, ecra, pasta, *pedido);
            if (v.principal < 0 || v.splashFechado < 0 || v.nos < 0) {
                std::fprintf(stderr, "the program ended before its main window was painted and used (status %d)\n",
                             v.estado);
                terminaXvfb();
                return 1;
            }
            if (v.painel < 0 || v.arvore < 0 || v.visualizador < 0 || v.leitura < 0) {
                std::fprintf(stderr,
                             "nothing to time: the panel painted %s, the tree painted %s, the viewer started %s, "
                             "the read-ahead handed over %s\n",
                             v.painel < 0 ? "no" : "yes", v.arvore < 0 ? "no" : "yes",
                             v.visualizador < 0 ? "no" : "yes", v.leitura < 0 ? "no" : "yes");
                terminaXvfb();
                return 1;
            }
            if (!f.voltas.empty() && (v.nos != f.voltas.front().nos || v.freguesia != f.voltas.front().freguesia)) {
                std::fprintf(stderr, "launches disagree: %d and %d nodes, parish \"%s\" and \"%s\"\n",
                             f.voltas.front().nos, v.nos, f.voltas.front().freguesia.c_str(), v.freguesia.c_str());
                terminaXvfb();
                return 1;
            }
            f.voltas.push_back(v);
        }
        if (f.voltas.empty()) {
            veredicto.falha("x%d: nothing timed (no launch)", fator);
            continue;
        }
        const Volta& uma = f.voltas.front();
        if (uma.nos <= 0 || uma.freguesia.empty() || uma.freguesia.rfind("BD Desconhece", 0) == 0) {
            std::fprintf(stderr, "the click found no parish (\"%s\") or the search no toponym (%d)\n",
                         uma.freguesia.c_str(), uma.nos);
            terminaXvfb();
            return 1;
        }

        const auto& vs = f.voltas;
        std::vector<double> noEcra, noPrograma, leituraAposPintura, margem;
        for (const Volta& v : vs) {
            noEcra.push_back(v.splashFechado - v.splash);
            noPrograma.push_back(v.splashEscondido - v.splashPintado);
            leituraAposPintura.push_back(v.leitura - v.splashPintado);
            margem.push_back(v.splashEscondido - v.leitura);
        }
        const double menorNoPrograma = *std::min_element(noPrograma.begin(), noPrograma.end());
        const QByteArray x = "x" + QByteArray::number(fator) + ": ";
        std::vector<double> painel, arvore, principal;
        for (const Volta& v : vs) {
            painel.push_back(v.painel);
            arvore.push_back(v.arvore);
            principal.push_back(v.principal);
        }
        veredicto.tempos(painel, (x + "the first click to the panel painted").constData());
        veredicto.tempos(arvore, (x + "the first search to the tree painted").constData());
        veredicto.tempos(principal, (x + "the launch to the main window painted").constData());
        const auto objectivo = [&](bool cumprido, const char* nome) {
            return veredicto.objectivo(cumprido, (x + nome).constData());
        };
        // The first search's and the memory's goals hold up to twice the
        // toponyms; four times is the size that shows how they grow.
        const bool atePeloDobro = fator <= 2;
        const auto objectivoAteAoDobro = [&](bool cumprido, const char* nome) {
            return atePeloDobro ? objectivo(cumprido, nome) : "-";
        };
        std::printf("toponyms x%d; fresh process of the program on Xvfb, median of %d launches:\n", fator, voltas);
        std::printf("  launch to the splash painted:            %8.1f ms (first damage report %.1f ms)\n",
                    medianaDe(vs, &Volta::splashPintado), medianaDe(vs, &Volta::splash));
        std::printf("  splash on the screen, painted to hidden: %8.1f ms (least %.1f; never under %.0f ms: %s)\n",
                    mediana(noPrograma), menorNoPrograma, minimo,
                    objectivo(menorNoPrograma >= minimo, "the splash never hidden before its minimum time"));
        std::printf("    first damage report to unmapping:      %8.1f ms (least %.1f)\n", mediana(noEcra),
                    *std::min_element(noEcra.begin(), noEcra.end()));
        std::printf("  launch to the main window painted:       %8.1f ms (min %.1f)\n",
                    medianaDe(vs, &Volta::principal), [&] {
                        double m = 1e300;
                        for (const Volta& v : vs) m = std::min(m, v.principal);
                        return m;
                    }());
        const double alem = std::max(0.0, medianaDe(vs, &Volta::principal) - minimo);
        std::printf("  beyond the %.0f ms minimum splash time:   %8.1f ms   (goal < 300 ms: %s)\n", minimo, alem,
                    objectivo(alem < 300, "the main window painted under 300 ms beyond the splash's minimum"));
        std::printf("  read-ahead handed over, after the splash's first painting: %8.1f ms (latest %.1f); "
                    "%.1f ms before the splash was hidden (least %.1f)\n",
                    mediana(leituraAposPintura),
                    *std::max_element(leituraAposPintura.begin(), leituraAposPintura.end()), mediana(margem),
                    *std::min_element(margem.begin(), margem.end()));
        std::printf("  first click on land (\"Calcular >>\") to the panel's pixels: %6.1f ms   (goal < 30 ms: %s; "
                    "max %.1f) parish %s\n",
                    medianaDe(vs, &Volta::painel),
                    objectivo(medianaDe(vs, &Volta::painel) < 30, "the first click to the panel painted under 30 ms"),
                    maiorDe(vs, &Volta::painel), uma.freguesia.c_str());
        std::printf("    its handler returned: %.1f ms; the map viewer started: %.1f ms (max %.1f)\n",
                    medianaDe(vs, &Volta::cliqueFim), medianaDe(vs, &Volta::visualizador),
                    maiorDe(vs, &Volta::visualizador));
        std::printf(
            "  first search, %s, every toponym, to the tree's pixels: %6.1f ms   (goal < 40 ms up to x2: %s; max "
            "%.1f) %d nodes\n",
            f.distrito.c_str(), medianaDe(vs, &Volta::arvore),
            objectivoAteAoDobro(medianaDe(vs, &Volta::arvore) < 40, "the first search to the tree painted under 40 ms"),
            maiorDe(vs, &Volta::arvore), uma.nos);
        std::printf("    its handler returned: %.1f ms\n", medianaDe(vs, &Volta::pesquisaFim));
        long pico = 0;
        for (const Volta& v : vs) pico = std::max(pico, v.picoKb);
        std::printf("  peak memory of the program:              %8.1f MB   (goal < 100 MB up to x2: %s)\n\n",
                    pico / 1024.0, objectivoAteAoDobro(pico / 1024.0 < 100, "the program's peak memory under 100 MB"));
        std::fflush(stdout);
        todas.push_back(std::move(f));
    }
    xcb_disconnect(x);
    terminaXvfb();

    std::printf("the read-ahead against the splash's %.0f ms (median of %d launches, ms after the splash's first "
                "painting; goal: handed over before the splash is hidden at x2):\n",
                minimo, voltas);
    std::printf("  %9s %14s %14s %10s\n", "toponyms", "read-ahead", "splash hidden", "margin");
    for (const Figuras& f : todas) {
        std::vector<double> leitura, escondido;
        for (const Volta& v : f.voltas) {
            leitura.push_back(v.leitura - v.splashPintado);
            escondido.push_back(v.splashEscondido - v.splashPintado);
        }
        const double margem = mediana(escondido) - mediana(leitura);
        std::printf("  %8dx %14.1f %14.1f %10.1f%s\n", f.fator, mediana(leitura), mediana(escondido), margem,
                    f.fator == 2 ? (QByteArray("   goal > 0: ")
                                    + veredicto.objectivo(margem > 0, "x2: the read-ahead handed over before the "
                                                                      "splash is hidden"))
                                       .constData()
                                 : "");
    }
    return veredicto.codigo();
}
