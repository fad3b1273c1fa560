#pragma once
// The point chosen on a tab of the navigation window, made into a waypoint:
// its position, name, kind label and latitude and longitude texts.
#include "navigation/Rota.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>

namespace vorn::navegacao {

enum class TipoPonto {
    Ocorrencia = 1,    // "Ocor.": an active occurrence, at the position given
    Coordenadas,       // "Coordenadas": typed coordinates, named after the nearest toponym
    Toponimia,         // "Toponímia": the toponym whose id is the key, named as given
    PontoAgua,         // "Ponto de Água": the water point whose id is the key, named after the nearest toponym
    Pista,             // "Pista": the strip whose code is the key, "nome \ tipo de pista"
    PontoScooping,     // "Ponto de Scooping": the scooping point whose ID is the key, "nome \ PSooping"
    LocalSeleccionado, // "P.Seleccionado": the place handed over, at the position given, named as given
};

struct PedidoPonto {
    TipoPonto tipo = TipoPonto::Coordenadas;
    QString nome;               // the name given (kinds 1, 3, 7)
    std::optional<double> x, y; // the position given (kinds 1, 2, 7); none when its text is no number
    QVariant chave;             // the row's key (kinds 3 to 6)
    // The row itself (its rowid) where keys may repeat; invalid: the first
    // row with the key.
    QVariant linha = QVariant();
};

struct PontoObtido {
    std::optional<NovoPonto> ponto;
    QString recusa; // why there is none, in the operator's words
};

// Told when a map or a point needs the place handed over and there is none.
inline const QString MSG_SEM_LOCAL_PASSADO = QStringLiteral(
    "Não foi passado nenhum local da janela principal: localize primeiro um local e volte a abrir as Rotas!...");

// The degrees-minutes-seconds texts of a point ("40º12'5''", "8º25'30''");
// none when it has no WGS84 position.
std::optional<std::pair<QString, QString>> textosGMS(double x, double y);

// Resolves the chosen point, reading the toponymy database for kinds 2 to 6.
// A point that cannot be placed is refused, with the reason: a row no
// longer in its table or without x, y, an occurrence without coordinates,
// no place handed over (x not above 0), a point with no WGS84 position.
// Throws platform::DbError when a table cannot be read.
PontoObtido obtemPontoSeleccionado(const QSqlDatabase& toponimia, const PedidoPonto& pedido);

} // namespace vorn::navegacao
