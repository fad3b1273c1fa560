#pragma once
// The desktop's "open" of a file or a web address, behind an interface so that
// tests can record what would be opened (the desktop's own is
// widgets/ShellDesktop.h).
//
// Map files (.kml) go to the installation's map viewer: the program named by
// the setting "visualizadorMapas" of vorn.ini (an empty value leaves them to
// the desktop), else marble-qt when it is installed, else the desktop's
// opener (xdg-open). marble-qt is told where to look and on which map.
//
// The program keeps one viewer window for its maps: the maps opened by one
// action (a grid map and the place's map after it) go to one viewer
// together, once the action has ended, and the viewer that the program
// started before is closed first. The desktop's opener is left to reuse its
// own window.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vorn::platform {

// Where a map viewer opens a map: a WGS84 point (longitude positive East)
// and the eye's distance from the ground in km. marble-qt draws about
// 280 / distanciaKm pixels a km, whatever the size of its window.
struct VistaMapa {
    double latitude = 0;
    double longitude = 0;
    double distanciaKm = 0;
    bool operator==(const VistaMapa&) const = default;
};

// The viewer's maps: street detail, drawn from a tile server, when the
// machine reaches the internet; otherwise the offline relief map, in a copy
// that zooms as far (the installed one stops at about 5 pixels a km).
inline const QString MAPA_COM_LIGACAO = QStringLiteral("earth/openstreetmap/openstreetmap.dgml");
inline const QString MAPA_SEM_LIGACAO = QStringLiteral("earth/vorn/vorn.dgml");
inline QString mapaDoVisualizador(bool comLigacao) { return comLigacao ? MAPA_COM_LIGACAO : MAPA_SEM_LIGACAO; }

// marble-qt's arguments that open `ficheiros` together on `mapa`, over
// `vista` when there is one.
QStringList argumentosVisualizador(const QString& mapa, const QStringList& ficheiros,
                                   const std::optional<VistaMapa>& vista);

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a file (absolute path) or a web address with its program; false
    // when it could not be handed over. A failure that the opener reports
    // after it was handed over is told to the operator when it comes.
    virtual bool open(const QString& target) = 0;
    // A map file, opened on `vista` where the viewer can be told so.
    virtual bool openMap(const QString& file, const std::optional<VistaMapa>& vista)
    {
        (void)vista;
        return open(file);
    }
    // Why the last open that returned false failed, to follow "Não foi
    // possível abrir ...: "; empty when unknown.
    virtual QString falha() const { return QString(); }
};

// The interface in use. The program installs the desktop's
// (widgets/ShellDesktop.h); until then, and after setShell(nullptr), nothing
// is opened and falha() says the desktop has no program for it.
Shell& shell();
// Replaces the interface in use; returns the previous one.
std::unique_ptr<Shell> setShell(std::unique_ptr<Shell> s);

// Tells the operator that `target` could not be opened and why (`porque`
// follows "Não foi possível abrir ...: "; empty for the usual reasons). An
// open of the same target that fails while its box is up adds no box.
void avisaFalhaAbrir(const QString& target, const QString& porque);

// Open and openMap that tell the operator, worded by what happened, when the
// file could not be opened.
bool openOrTell(const QString& target);
bool openMapOrTell(const QString& file, const std::optional<VistaMapa>& vista);

// While one lives, failures to open are not told: neither at once nor when
// an opener started meanwhile ends later; nor those of writing a map file.
// A caller that passes over its failures holds one (the GPS aid's hand-over).
class AvisosSuspensos {
public:
    AvisosSuspensos();
    ~AvisosSuspensos();
    AvisosSuspensos(const AvisosSuspensos&) = delete;
    AvisosSuspensos& operator=(const AvisosSuspensos&) = delete;
};
bool avisosSuspensos();

// Records what would be opened and, for each map, the viewer's command
// line (the installed viewer's, on the map that `comLigacao` picks).
class RecordingShell : public Shell {
public:
    bool open(const QString& target) override
    {
        opened << target;
        vistas << std::nullopt;
        linhas << QStringList{target};
        return succeed;
    }
    bool openMap(const QString& file, const std::optional<VistaMapa>& vista) override
    {
        opened << file;
        vistas << vista;
        linhas << argumentosVisualizador(mapaDoVisualizador(comLigacao), {file}, vista);
        return succeed;
    }
    QStringList opened;
    QList<std::optional<VistaMapa>> vistas; // one per entry of `opened`
    QList<QStringList> linhas;              // one per entry of `opened`
    bool succeed = true;
    bool comLigacao = false;
};

class ScopedRecordingShell {
public:
    ScopedRecordingShell()
    {
        auto r = std::make_unique<RecordingShell>();
        rec = r.get();
        prev = setShell(std::move(r));
    }
    ~ScopedRecordingShell() { setShell(std::move(prev)); }
    RecordingShell* operator->() const { return rec; }

private:
    RecordingShell* rec = nullptr;
    std::unique_ptr<Shell> prev;
};

} // namespace vorn::platform
