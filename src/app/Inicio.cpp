#include "app/Inicio.h"

#include "app/Arranque.h"
#include "app/Programa.h"
#include "platform/Database.h"
#include "widgets/MensagensJanela.h"
#include "widgets/ShellDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QTimer>

#ifndef VORN_VERSAO
#define VORN_VERSAO "0.0.0.0"
#endif

namespace vorn::app {

int correPrograma(QApplication& app, const std::function<void(Programa&, Arranque&)>& antes)
{
    QApplication::setApplicationName(QStringLiteral("vorn"));
    QApplication::setApplicationVersion(QStringLiteral(VORN_VERSAO));
    // Messages in boxes, files and maps opened by the desktop.
    platform::setMessages(widgets::criaMensagensJanela());
    platform::setShell(widgets::criaShellDesktop());

    // The windows keep their design sizes in twips: a narrow 8-point face
    // keeps every caption whole inside them.
    for (const QString& familia : {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")}) {
        if (QFontDatabase::hasFamily(familia)) {
            QFont fonte(familia);
            fonte.setPointSize(8);
            QApplication::setFont(fonte);
            break;
        }
    }

    // The program works in its folder ($VORN_HOME or the per-user data folder).
    const QString pasta = platform::programFolder();
    QDir().mkpath(pasta);
    QDir::setCurrent(pasta);

    // The run's state and windows go before the application object.
    Programa programa;
    Arranque arranque(programa);
    if (antes) antes(programa, arranque);
    QTimer::singleShot(0, &arranque, &Arranque::carrega);
    return app.exec();
}

} // namespace vorn::app
