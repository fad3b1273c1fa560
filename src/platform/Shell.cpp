/*
 * Keeps the process-wide Shell in a function-local static and passes open requests to it. Until a
 * Shell is installed it uses one that opens nothing. A failed open becomes a warning box unless an
 * AvisosSuspensos object is alive, which the suspensos counter tracks. avisaFalhaAbrir holds back
 * a second box for a target whose box is still being shown. The file also builds marble-qt's
 * arguments.
 */
#include "platform/Shell.h"
#include "platform/Messages.h"

#include <QScopeGuard>

namespace vorn::platform {
namespace {

// Number of live AvisosSuspensos objects; any count above zero silences failure warnings.
int& suspensos()
{
    static int n = 0;
    return n;
}

// Without a desktop (the core alone) nothing is opened.
class ShellSemAmbiente : public Shell {
public:
    bool open(const QString&) override { return false; }
    QString falha() const override
    {
        return QStringLiteral("o ambiente de trabalho não tem programa para este tipo de ficheiro");
    }
};

} // namespace

void avisaFalhaAbrir(const QString& target, const QString& porque)
{
    // An open of the same file that fails while its box is still up (the
    // button pressed again and again) adds no box of its own.
    static QStringList emAviso;
    // The target is listed before the box is shown and removed by the guard when show returns. A
    // call for the same target made meanwhile therefore returns here.
    if (emAviso.contains(target)) return;
    emAviso << target;
    const auto fim = qScopeGuard([&target] { emAviso.removeOne(target); });
    messages().show(QStringLiteral("Não foi possível abrir \"%1\": %2.")
                        .arg(target, porque.isEmpty()
                                         ? QStringLiteral("não há programa associado ou o ficheiro não existe")
                                         : porque),
                    MsgKind::Warning);
}

QStringList argumentosVisualizador(const QString& mapa, const QStringList& ficheiros,
                                   const std::optional<VistaMapa>& vista)
{
    // For example, vista {38.7, -9.1, 5} adds "--latlon=38.700000,-9.100000" and "--distance=5",
    // and the files come last.
    QStringList a{QStringLiteral("--map=") + mapa};
    if (vista)
        a << QStringLiteral("--latlon=%1,%2")
                 .arg(QString::number(vista->latitude, 'f', 6), QString::number(vista->longitude, 'f', 6))
          << QStringLiteral("--distance=%1").arg(QString::number(vista->distanciaKm, 'g', 6));
    return a + ficheiros;
}

namespace {

std::unique_ptr<Shell>& current()
{
    static std::unique_ptr<Shell> s = std::make_unique<ShellSemAmbiente>();
    return s;
}

} // namespace

Shell& shell() { return *current(); }

std::unique_ptr<Shell> setShell(std::unique_ptr<Shell> s)
{
    auto prev = std::move(current());
    // A null argument is replaced, so shell() never dereferences an empty pointer.
    current() = s ? std::move(s) : std::make_unique<ShellSemAmbiente>();
    return prev;
}

bool openOrTell(const QString& target)
{
    if (shell().open(target)) return true;
    // falha() is asked straight after the failed open, so that it describes this failure.
    if (!avisosSuspensos()) avisaFalhaAbrir(target, shell().falha());
    return false;
}

bool openMapOrTell(const QString& file, const std::optional<VistaMapa>& vista)
{
    if (shell().openMap(file, vista)) return true;
    if (!avisosSuspensos()) avisaFalhaAbrir(file, shell().falha());
    return false;
}

AvisosSuspensos::AvisosSuspensos() { ++suspensos(); }
AvisosSuspensos::~AvisosSuspensos() { --suspensos(); }
bool avisosSuspensos() { return suspensos() > 0; }

} // namespace vorn::platform
