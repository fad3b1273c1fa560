#pragma once
// The map viewer's windows on the X display of the environment ($DISPLAY),
// reached through connections of their own: found by the process that shows
// them, asked to close as their close button does, and kept from taking the
// keyboard as they appear. Without an X display nothing is found and nothing
// is kept.
#include <QRect>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace vorn::widgets::x11 {

// Where and how large the main window of process `pid` of this machine is:
// the top-left corner of its frame and the size of its client area (as a
// program keeps them to open there again); none when it shows no window.
std::optional<QRect> janelaDe(qint64 pid);

// Asks every window that process `pid` of this machine shows to close, as
// its close button does (WM_DELETE_WINDOW), so that it ends as the operator
// would end it; false when it shows none that can be asked.
bool pedeFecho(qint64 pid);

// Keeps the keyboard where it is while a viewer comes up: when the window
// manager makes one of the viewer's windows active as it appears, the window
// that was active before gets the keyboard back at once. A later activation
// (the operator's click on the viewer) is left alone.
class GuardaTeclado {
public:
    // Made before the viewer starts: from then on it sees the windows made.
    GuardaTeclado();
    ~GuardaTeclado(); // stops watching
    GuardaTeclado(const GuardaTeclado&) = delete;
    GuardaTeclado& operator=(const GuardaTeclado&) = delete;

    // Watches the windows of process `pid` until it ends, or for `prazoMs`.
    void vigia(qint64 pid, int prazoMs);

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

} // namespace vorn::widgets::x11
