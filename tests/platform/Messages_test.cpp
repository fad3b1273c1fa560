#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

using namespace vorn::platform;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

TEST(Messages, RecorderSeesTextsAndRestoresPrevious)
{
    Messages* before = &messages();
    {
        ScopedRecordingMessages rec;
        messages().show(QStringLiteral("Erro!..."));
        { Hourglass h; EXPECT_TRUE(messages().hourglassOn()); }
        EXPECT_FALSE(messages().hourglassOn());
        EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Erro!...")});
    }
    EXPECT_EQ(before, &messages());
}

TEST(Messages, BoxShowsTheIconOfItsKind)
{
    const struct {
        MsgKind kind;
        QMessageBox::Icon icon;
    } cases[] = {
        {MsgKind::Plain, QMessageBox::NoIcon},
        {MsgKind::Info, QMessageBox::Information},
        {MsgKind::Warning, QMessageBox::Warning},
        {MsgKind::Critical, QMessageBox::Critical},
    };
    auto previous = setMessages(nullptr); // the real message boxes
    for (const auto& c : cases) {
        std::optional<QMessageBox::Icon> seen;
        QString title, text;
        QMessageBox::StandardButtons buttons;
        bool normalPointer = false;
        messages().hourglass(true);
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            normalPointer = QApplication::overrideCursor() == nullptr;
            seen = box->icon();
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            box->accept();
        });
        messages().show(QStringLiteral("As visadas não se intersectam !!!"), c.kind);
        ASSERT_TRUE(seen.has_value()) << int(c.kind);
        EXPECT_EQ(*seen, c.icon) << int(c.kind);
        EXPECT_EQ(title, QStringLiteral("VORN"));
        EXPECT_EQ(text, QStringLiteral("As visadas não se intersectam !!!"));
        EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The hourglass gives way to the normal pointer while the box is open.
        EXPECT_TRUE(normalPointer);
        EXPECT_TRUE(messages().hourglassOn());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        messages().hourglass(false);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    setMessages(std::move(previous));
}

TEST(Shell, FailureToOpenIsTold)
{
    ScopedRecordingMessages rec;
    ScopedRecordingShell sh;
    sh->succeed = false;
    EXPECT_FALSE(openOrTell(QStringLiteral("/tmp/temp.kml")));
    EXPECT_EQ(sh->opened, QStringList{QStringLiteral("/tmp/temp.kml")});
    ASSERT_EQ(rec->entries.size(), 1u);
    EXPECT_TRUE(rec->entries[0].text.contains(QStringLiteral("temp.kml")));
}

namespace {

// A program folder of its own with a map file in it, and PATH set to a folder
// of stand-in programs only (the real viewers stay out); both are put back
// at the end.
class Ambiente {
public:
    Ambiente() : pathAntes_(qgetenv("PATH"))
    {
        EXPECT_TRUE(programas.isValid());
        qputenv("PATH", QFile::encodeName(programas.path()));
        QFile f(mapa());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<kml/>");
    }
    ~Ambiente() { qputenv("PATH", pathAntes_); }

    QString mapa() const { return home.filePath(QStringLiteral("temp.kml")); }

    // A stand-in that writes its arguments, one a line, and the web-engine
    // variable it was given to "<name>.aberto" beside it, and ends with `saida`.
    void programa(const QString& nome, int saida = 0) const
    {
        QFile script(programas.filePath(nome));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Shell built-ins only: PATH holds nothing else.
        script.write(QByteArray("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"${0}.aberto\"\n"
                                "echo \"flags=$QTWEBENGINE_CHROMIUM_FLAGS\" >> \"${0}.aberto\"\n"
                                ": > \"${0}.feito\"\nexit ")
                     + QByteArray::number(saida) + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the stand-in was given, once it has run (empty if it never did).
    QStringList recebido(const QString& nome, int esperaMs = 10000) const
    {
        const QDeadlineTimer limite(esperaMs);
        while (!QFile::exists(programas.filePath(nome + QStringLiteral(".feito"))) && !limite.hasExpired())
            QThread::msleep(10);
        QFile a(programas.filePath(nome + QStringLiteral(".aberto")));
        if (!a.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(a.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    TempHome home;
    QTemporaryDir programas;

private:
    QByteArray pathAntes_;
};

// Until every opener started has ended and its end been handled.
void esperaOsAbridores()
{
    const QDeadlineTimer limite(30000);
    while (!qApp->findChildren<QProcess*>().isEmpty() && !limite.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
}

} // namespace

// Map files go to the map viewer the installation names, else to marble-qt
// when it is installed (told where to look), else to the desktop's opener;
// what keeps a map from being opened is told as it happened.
TEST(Shell, MapFilesGoToTheMapViewer)
{
    const QString semSandbox = geteuid() == 0 ? QStringLiteral("flags=--no-sandbox") : QStringLiteral("flags=");
    struct Caso {
        const char* nome;
        QStringList programas;              // stand-ins on PATH
        std::optional<QString> visualizador; // the setting, when present
        bool ficheiro;                      // the map file exists
        QString quem;                       // the stand-in that gets it
        QStringList argumentos;             // what it gets
        QString aviso;                      // the reason told, when not opened
    };
    const QString vista = QStringLiteral("--latlon=38.500000,-8.250000");
    const Caso casos[] = {
        {"marble-qt installed", {"marble-qt", "xdg-open"}, std::nullopt, true, "marble-qt",
         {vista, "--distance=15", "<mapa>", semSandbox}, {}},
        {"no viewer installed: the desktop's opener", {"xdg-open"}, std::nullopt, true, "xdg-open",
         {"<mapa>", QStringLiteral("flags=")}, {}},
        {"the viewer named by the setting", {"marble-qt", "outro-visor"}, QStringLiteral("outro-visor"), true,
         "outro-visor", {"<mapa>", semSandbox}, {}},
        {"an empty setting leaves maps to the desktop", {"marble-qt", "xdg-open"}, QString(), true, "xdg-open",
         {"<mapa>", QStringLiteral("flags=")}, {}},
        {"the setting names a program that is not there", {"marble-qt"}, QStringLiteral("nao-existe"), true, {}, {},
         "o visualizador de mapas \"nao-existe\" indicado em vorn.ini não foi encontrado"},
        {"no map file", {"marble-qt"}, std::nullopt, false, {}, {}, "o ficheiro não existe"},
        {"nothing at all to open it", {}, std::nullopt, true, {}, {},
         "não há visualizador de mapas instalado e o ambiente de trabalho não tem programa para este tipo de ficheiro"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        for (const QString& p : c.programas) a.programa(p);
        if (c.visualizador) setInstallSetting(QStringLiteral("visualizadorMapas"), *c.visualizador);
        if (!c.ficheiro) QFile::remove(a.mapa());
        ScopedRecordingMessages rec;
        auto anterior = setShell(nullptr);
        const bool aberto = openMapOrTell(a.mapa(), VistaMapa{38.5, -8.25, 15});
        esperaOsAbridores();
        setShell(std::move(anterior));

        EXPECT_EQ(aberto, !c.quem.isEmpty());
        QStringList esperados = c.argumentos;
        esperados.replaceInStrings(QStringLiteral("<mapa>"), a.mapa());
        for (const QString& p : c.programas)
            EXPECT_EQ(a.recebido(p, p == c.quem ? 10000 : 0), p == c.quem ? esperados : QStringList()) << p.toStdString();
        if (c.aviso.isEmpty()) {
            EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
        } else {
            ASSERT_EQ(rec->entries.size(), 1u);
            EXPECT_EQ(rec->entries[0].text, QStringLiteral("Não foi possível abrir \"%1\": %2.").arg(a.mapa(), c.aviso));
        }
    }
}

// The desktop's opener (xdg-open) reports by its exit status whether some
// program took the file; a failure that comes after the open was handed over
// is still told, worded by that status.
TEST(Shell, DesktopOpenerFailureIsToldWhenItEnds)
{
    struct Caso { const char* nome; int saida; QString aviso; };
    const Caso casos[] = {
        {"viewer took it", 0, {}},
        {"the file is gone", 2, "o ficheiro não existe"},
        {"no program for the file", 3,
         "não há visualizador de mapas instalado e o ambiente de trabalho não tem programa para este tipo de ficheiro"},
        {"viewer failed", 4, "o programa do ambiente de trabalho não o conseguiu abrir"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        a.programa(QStringLiteral("xdg-open"), c.saida);
        ScopedRecordingMessages rec;
        auto anterior = setShell(nullptr); // the desktop's shell
        EXPECT_TRUE(openOrTell(a.mapa()));
        esperaOsAbridores();
        setShell(std::move(anterior));

        EXPECT_EQ(a.recebido(QStringLiteral("xdg-open")), (QStringList{a.mapa(), QStringLiteral("flags=")}));
        if (!c.aviso.isEmpty()) {
            ASSERT_EQ(rec->entries.size(), 1u);
            EXPECT_EQ(rec->entries[0].text, QStringLiteral("Não foi possível abrir \"%1\": %2.").arg(a.mapa(), c.aviso));
        } else {
            EXPECT_TRUE(rec->entries.empty());
        }
    }
}

// "Mapa" pressed again and again while no program takes the file: the
// failures that end while the box about that file is open add no boxes of
// their own; once it is closed, the next failure is told again.
TEST(Shell, RepeatedFailuresOfOneFileShowOneBoxAtATime)
{
    struct CaixaModal : RecordingMessages {
        void show(const QString& text, MsgKind kind, const QString& title) override
        {
            RecordingMessages::show(text, kind, title);
            // The other openers end while this box is up.
            const auto aCorrer = [] {
                for (const QProcess* p : qApp->findChildren<QProcess*>())
                    if (p->state() != QProcess::NotRunning) return true;
                return false;
            };
            const QDeadlineTimer limite(30000);
            while (aCorrer() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::processEvents();
        }
    };
    Ambiente a;
    a.programa(QStringLiteral("xdg-open"), 3);
    auto* caixas = new CaixaModal;
    auto mensagensAntes = setMessages(std::unique_ptr<Messages>(caixas));
    auto shellAntes = setShell(nullptr);

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(openOrTell(a.mapa()));
    esperaOsAbridores();
    EXPECT_EQ(caixas->entries.size(), 1u);
    EXPECT_TRUE(openOrTell(a.mapa()));
    esperaOsAbridores();
    EXPECT_EQ(caixas->entries.size(), 2u);

    setShell(std::move(shellAntes));
    setMessages(std::move(mensagensAntes));
}

// While failures are held back, nothing is told: not a refused open, not an
// opener that fails after the hold has ended, not a map that cannot be
// written. Afterwards they are told again.
TEST(Shell, HeldBackFailuresAreNotTold)
{
    Ambiente a;
    a.programa(QStringLiteral("xdg-open"), 4);
    ScopedRecordingMessages rec;
    {
        ScopedRecordingShell sh;
        sh->succeed = false;
        {
            const AvisosSuspensos suspensos;
            EXPECT_TRUE(avisosSuspensos());
            EXPECT_FALSE(openOrTell(a.mapa()));
            EXPECT_FALSE(openMapOrTell(a.mapa(), std::nullopt));
        }
        EXPECT_FALSE(avisosSuspensos());
        EXPECT_TRUE(rec->entries.empty());
        EXPECT_FALSE(openOrTell(a.mapa()));
        EXPECT_EQ(rec->entries.size(), 1u);
    }
    rec->entries.clear();
    auto anterior = setShell(nullptr);
    {
        const AvisosSuspensos suspensos;
        EXPECT_TRUE(openOrTell(a.mapa()));
    }
    esperaOsAbridores();
    setShell(std::move(anterior));
    EXPECT_FALSE(a.recebido(QStringLiteral("xdg-open")).isEmpty());
    EXPECT_TRUE(rec->entries.empty()) << rec->texts().join(" | ").toStdString();
}
