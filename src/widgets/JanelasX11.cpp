/*
 * Watches and drives windows on the X display through xcb, each use opening its own connection in
 * a Ligacao. janelaDe and pedeFecho list the client windows and keep those whose _NET_WM_PID is
 * the given process and whose WM_CLIENT_MACHINE is this host. Then they either measure the windows
 * or send them WM_DELETE_WINDOW. GuardaTeclado keeps an Estado with a connection that subscribes
 * to the root window when constructed. vigia then starts one thread running corre, which polls the
 * X socket, an eventfd and a pidfd and passes each event to trata. trata tracks mapping and
 * _NET_ACTIVE_WINDOW, and calls devolve to give the keyboard back.
 */
#include "widgets/JanelasX11.h"

#include <xcb/xcb.h>

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/pidfd.h>
#include <unistd.h>

namespace vorn::widgets::x11 {

namespace {

using Relogio = std::chrono::steady_clock;

// A window activated this soon after it was mapped was activated by the
// window manager as it appeared, not by the operator.
constexpr std::chrono::milliseconds AO_APARECER{2000};

// Owns one xcb connection and the root of the screen it opened on; copying is forbidden because
// the destructor disconnects.
struct Ligacao {
    xcb_connection_t* c = nullptr;
    xcb_window_t raiz = XCB_WINDOW_NONE;

    Ligacao()
    {
        // With no DISPLAY, c stays null and valida() is false, so every caller returns its empty
        // result.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
        int ecra = 0;
        c = xcb_connect(nullptr, &ecra);
        // xcb_connect returns an object even on failure, and that object must still be
        // disconnected.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps to the screen number xcb_connect reported; if the setup lists fewer screens, raiz
        // stays NONE and valida() fails.
        for (int i = 0; i < ecra && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) raiz = it.data->root;
    }
    ~Ligacao()
    {
        if (c) xcb_disconnect(c);
    }
    Ligacao(const Ligacao&) = delete;
    Ligacao& operator=(const Ligacao&) = delete;

    // The error is checked again because a connection can break after it was made.
    bool valida() const { return c && raiz != XCB_WINDOW_NONE && !xcb_connection_has_error(c); }

    xcb_atom_t atomo(const char* nome) const
    {
        // A blocking round trip; only_if_exists 0 creates the atom if missing, and a null reply
        // yields ATOM_NONE.
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(nome)), nome), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    // The 32-bit values of a property of `w`; empty when it has none.
    std::vector<std::uint32_t> valores(xcb_window_t w, xcb_atom_t propriedade, std::uint32_t maximo = 1) const
    {
        std::vector<std::uint32_t> v;
        // The length is in 32-bit units: 1 reads one value, 4 reads the frame extents, 65536 reads
        // the client list.
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, propriedade, XCB_GET_PROPERTY_TYPE_ANY, 0, maximo), nullptr);
        if (r && r->format == 32) {
            const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            // The value length is in bytes, so dividing by 4 gives the count of 32-bit values.
            v.assign(d, d + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return v;
    }

    QByteArray texto(xcb_window_t w, xcb_atom_t propriedade) const
    {
        QByteArray t;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, propriedade, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (r && r->format == 8)
            t = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        while (t.endsWith('\0')) t.chop(1);
        return t;
    }

    std::optional<std::uint32_t> pid(xcb_window_t w, xcb_atom_t netWmPid) const
    {
        const std::vector<std::uint32_t> v = valores(w, netWmPid);
        // A window without _NET_WM_PID gives none, which never equals a process number.
        if (v.empty()) return std::nullopt;
        return v.front();
    }

    // The windows that the window manager lists, else the top-level ones.
    std::vector<xcb_window_t> janelas() const
    {
        std::vector<std::uint32_t> lista = valores(raiz, atomo("_NET_CLIENT_LIST"), 65536);
        // Without _NET_CLIENT_LIST, the root's direct children are used; callers still filter them
        // by process and machine.
        if (!lista.empty()) return {lista.begin(), lista.end()};
        std::vector<xcb_window_t> filhas;
        xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, raiz), nullptr);
        if (r) {
            const xcb_window_t* f = xcb_query_tree_children(r);
            filhas.assign(f, f + xcb_query_tree_children_length(r));
        }
        std::free(r);
        return filhas;
    }
};

QByteArray estaMaquina()
{
    char nome[256] = {};
    // The last byte stays zero, so a truncated name still ends.
    if (gethostname(nome, sizeof nome - 1) != 0) return {};
    return QByteArray(nome);
}

} // namespace

std::optional<QRect> janelaDe(qint64 pid)
{
    if (pid <= 0) return std::nullopt;
    // A fresh connection per call, closed when it goes out of scope.
    const Ligacao x;
    if (!x.valida()) return std::nullopt;
    const xcb_atom_t netWmPid = x.atomo("_NET_WM_PID"), maquina = x.atomo("WM_CLIENT_MACHINE"),
                     extremos = x.atomo("_NET_FRAME_EXTENTS");
    const QByteArray aqui = estaMaquina();
    std::optional<QRect> maior;
    for (const xcb_window_t w : x.janelas()) {
        if (x.pid(w, netWmPid) != std::uint32_t(pid) || x.texto(w, maquina) != aqui) continue;
        // Geometry gives the client size; translate_coordinates gives the client origin in root
        // coordinates.
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, w), nullptr);
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, w, x.raiz, 0, 0), nullptr);
        if (g && t) {
            const std::vector<std::uint32_t> m = x.valores(w, extremos, 4);
            // _NET_FRAME_EXTENTS is left, right, top, bottom: a client at (105,130) with extents
            // 5,5,30,5 gives corner (100,100). Without four values, the client origin is used.
            const QPoint canto(t->dst_x - (m.size() == 4 ? int(m[0]) : 0), t->dst_y - (m.size() == 4 ? int(m[2]) : 0));
            const QRect r(canto, QSize(g->width, g->height));
            // The largest area wins, so an 800x600 main window beats a 300x200 dialog; on a tie,
            // the first one found stays.
            if (!maior || r.width() * r.height() > maior->width() * maior->height()) maior = r;
        }
        std::free(g);
        std::free(t);
    }
    return maior;
}

bool pedeFecho(qint64 pid)
{
    if (pid <= 0) return false;
    const Ligacao x;
    if (!x.valida()) return false;
    const xcb_atom_t netWmPid = x.atomo("_NET_WM_PID"), maquina = x.atomo("WM_CLIENT_MACHINE"),
                     protocolos = x.atomo("WM_PROTOCOLS"), apagar = x.atomo("WM_DELETE_WINDOW");
    const QByteArray aqui = estaMaquina();
    int pedidos = 0;
    for (const xcb_window_t w : x.janelas()) {
        // The process numbers of another machine are not this machine's.
        if (x.pid(w, netWmPid) != std::uint32_t(pid) || x.texto(w, maquina) != aqui) continue;
        const std::vector<std::uint32_t> p = x.valores(w, protocolos, 64);
        // Windows that don't list WM_DELETE_WINDOW are neither messaged nor counted.
        if (std::find(p.begin(), p.end(), apagar) == p.end()) continue;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = protocolos;
        m.data.data32[0] = apagar;
        m.data.data32[1] = XCB_CURRENT_TIME;
        // With no propagation and an empty mask, the event goes only to the client that owns the
        // window.
        xcb_send_event(x.c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        ++pedidos;
    }
    // Flushed before the connection closes; true only means requests were sent, not that any
    // window closed.
    xcb_flush(x.c);
    return pedidos > 0;
}

// Filled in the constructor before the thread starts; after that, anterior and
// activaDoVisualizador are touched only by the watch thread.
struct GuardaTeclado::Estado {
    Ligacao x;
    xcb_atom_t activa = XCB_ATOM_NONE, netWmPid = XCB_ATOM_NONE;
    xcb_window_t anterior = XCB_WINDOW_NONE; // the last active window not the viewer's
    bool activaDoVisualizador = false;       // the last active window is the viewer's
    // Stays -1 if the connection was invalid or eventfd failed, and vigia then refuses to start.
    int parar = -1;                          // written to stop the watch
    std::thread vigia;

    // Until the viewer ends, `ate` passes or `parar` is written.
    void corre(qint64 pid, Relogio::time_point ate)
    {
        // If pidfd_open fails, only two descriptors are polled, and the watch ends only at the
        // deadline or by parar.
        const int processo = pidfd_open(pid_t(pid), 0);
        std::map<xcb_window_t, Relogio::time_point> mapeadas; // and when
        std::set<xcb_window_t> tratadas;                      // the viewer's windows already activated once
        for (;;) {
            const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(ate - Relogio::now()).count();
            if (falta <= 0) break;
            pollfd p[3] = {{xcb_get_file_descriptor(x.c), POLLIN, 0}, {parar, POLLIN, 0}, {processo, POLLIN, 0}};
            // Waits at most one second per pass; EINTR just loops, and any other poll error ends
            // the watch.
            if (poll(p, processo >= 0 ? 3 : 2, int(std::min<long long>(falta, 1000))) < 0 && errno != EINTR) break;
            // A stop request or the viewer's exit ends the watch before pending events are read.
            if (p[1].revents || (processo >= 0 && p[2].revents)) break;
            // poll only reports the socket readable, so every queued event is drained.
            while (xcb_generic_event_t* e = xcb_poll_for_event(x.c)) {
                trata(e, std::uint32_t(pid), mapeadas, tratadas);
                std::free(e);
            }
            if (xcb_connection_has_error(x.c)) break;
        }
        if (processo >= 0) ::close(processo);
    }

    void trata(const xcb_generic_event_t* e, std::uint32_t pid, std::map<xcb_window_t, Relogio::time_point>& mapeadas,
               std::set<xcb_window_t>& tratadas)
    {
        // Masking 0x7f clears the sent-event bit, so synthetic events are handled too.
        switch (e->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_create_notify_event_t*>(e);
            if (c->parent != x.raiz || c->override_redirect) break;
            // Its mapping is told to whoever asks for it on the window itself.
            const std::uint32_t mascara = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            // Flushed at once, so the selection is in place before the window manager maps the
            // window.
            xcb_change_window_attributes(x.c, c->window, XCB_CW_EVENT_MASK, &mascara);
            xcb_flush(x.c);
            break;
        }
        case XCB_MAP_NOTIFY:
            // A remap refreshes the time, so a window shown again counts as appearing.
            mapeadas[reinterpret_cast<const xcb_map_notify_event_t*>(e)->window] = Relogio::now();
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t w = reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window;
            // Forgotten, so a reused window id starts fresh.
            mapeadas.erase(w);
            tratadas.erase(w);
            if (w == anterior) anterior = XCB_WINDOW_NONE;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window != x.raiz || p->atom != activa) break;
            const std::vector<std::uint32_t> v = x.valores(x.raiz, activa);
            const xcb_window_t a = v.empty() ? xcb_window_t(XCB_WINDOW_NONE) : v.front();
            if (a == XCB_WINDOW_NONE) break;
            // A window with no _NET_WM_PID counts as not the viewer's.
            const bool doVisualizador = x.pid(a, netWmPid) == pid, vindoDoVisualizador = activaDoVisualizador;
            activaDoVisualizador = doVisualizador;
            if (!doVisualizador) {
                anterior = a;
                break;
            }
            // A window the operator opens from the viewer, working in it, is theirs.
            if (!tratadas.insert(a).second || vindoDoVisualizador) break;
            // A window not seen mapped is appearing now: the manager maps it
            // before it makes it active.
            const auto mapeada = mapeadas.find(a);
            // Mapped at t and activated at t+1.5 s means it is appearing and the keyboard is
            // returned; activated at t+3 s, it is left alone.
            const bool aoAparecer = mapeada == mapeadas.end() || Relogio::now() - mapeada->second <= AO_APARECER;
            if (aoAparecer && anterior != XCB_WINDOW_NONE) devolve(a, p->time);
            break;
        }
        default: break;
        }
    }

    // Asks the window manager to make the window that had the keyboard
    // active again, as a pager does for the operator.
    void devolve(xcb_window_t doVisualizador, xcb_timestamp_t quando)
    {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = anterior;
        m.type = activa;
        // Per EWMH: source 2 (pager), the timestamp from the property change, and the viewer
        // window as the requester's active window.
        m.data.data32[0] = 2;
        m.data.data32[1] = quando;
        m.data.data32[2] = doVisualizador;
        // Requests to the window manager go to the root with both substructure masks, as EWMH
        // requires.
        xcb_send_event(x.c, 0, x.raiz, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(x.c);
    }
};

// Subscribes here, in the caller's thread, so windows made before vigia starts wait queued on the
// socket.
GuardaTeclado::GuardaTeclado() : e_(std::make_unique<Estado>())
{
    if (!e_->x.valida()) return;
    e_->activa = e_->x.atomo("_NET_ACTIVE_WINDOW");
    e_->netWmPid = e_->x.atomo("_NET_WM_PID");
    const std::uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Event masks are per client, so this sets only this connection's selection on the root.
    xcb_change_window_attributes(e_->x.c, e_->x.raiz, XCB_CW_EVENT_MASK, &mascara);
    const std::vector<std::uint32_t> v = e_->x.valores(e_->x.raiz, e_->activa);
    if (!v.empty()) e_->anterior = v.front();
    xcb_flush(e_->x.c);
    // EFD_CLOEXEC keeps the descriptor out of the viewer process started later.
    e_->parar = eventfd(0, EFD_CLOEXEC);
}

GuardaTeclado::~GuardaTeclado()
{
    // Writing 1 wakes the poll; the join must come before e_ is freed, because the thread holds a
    // raw Estado pointer.
    if (e_->vigia.joinable()) {
        const std::uint64_t um = 1;
        [[maybe_unused]] const ssize_t escrito = ::write(e_->parar, &um, sizeof um);
        e_->vigia.join();
    }
    if (e_->parar >= 0) ::close(e_->parar);
}

void GuardaTeclado::vigia(qint64 pid, int prazoMs)
{
    // A second call is ignored while the thread is joinable, even after its watch ended, since
    // only the destructor joins.
    if (!e_->x.valida() || e_->parar < 0 || e_->vigia.joinable() || pid <= 0) return;
    const Relogio::time_point ate = Relogio::now() + std::chrono::milliseconds(prazoMs);
    Estado* e = e_.get();
    e_->vigia = std::thread([e, pid, ate] { e->corre(pid, ate); });
}

} // namespace vorn::widgets::x11
