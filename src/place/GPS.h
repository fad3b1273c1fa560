#pragma once
// Reading of the GPS file (GPX text) for the navigation aid: the point with the
// latest time, and the hand-over texts for the WGS84 decimal-degrees entry.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace vorn::place {

// Latitude and longitude in decimal degrees, signed as the file writes them
// (North and East positive); both 0 when no point was chosen.
struct PosicaoGPS {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const PosicaoGPS&) const = default;
};

// Progress of a reading: range and current position in characters.
using ProgressoGPS = std::function<void(int maximo, int valor)>;

// The point with the latest time among the points of a GPX text. Each
// "lat=" starts a point; its "lon=" and its <time> element are taken from
// the point's own element, whatever the line ends. A point whose values or
// time cannot be read (a file still being written, a broken line) is passed
// over; of several points with the same latest time the first one wins.
PosicaoGPS lerUltimoPontoGpxTexto(QStringView texto, const ProgressoGPS& progresso = {});

// Largest part of a file that the reader takes (read at every tick): a GPS
// log beyond it is no track file, and only its start is read.
inline constexpr qint64 TAMANHO_MAXIMO_GPS = 64LL * 1024 * 1024;

// The bytes of a GPS file as the reader takes them: what it holds, up to
// TAMANHO_MAXIMO_GPS, in memory of that size; empty when the file is missing
// or cannot be read.
QByteArray leFicheiroGps(const QString& caminho);

// The point of leFicheiroGps's bytes read as UTF-8; a file that is missing
// or cannot be read gives no point.
PosicaoGPS lerUltimoPontoGpx(const QString& caminho, const ProgressoGPS& progresso = {});

// True when the path is not empty and names an existing file.
bool ficheiroGpsExiste(const QString& caminho);

// Texts for the latitude box and the West-longitude box of the decimal
// entry, or nothing when the point cannot be handed over: no point chosen,
// or a point south of the equator or east of Greenwich, which that entry
// (north latitude, west longitude) cannot hold.
struct TextosGPS {
    QString latitude;       // Text10
    QString longitudeOeste; // Text9
};
std::optional<TextosGPS> textosEntregaGps(const PosicaoGPS& p);

// One message per line of a GPX text that holds a point: "lat=" latitude
// " lon=" longitude, taken after the line's first "lat=" and "lon=".
QStringList mensagensPosicoesGpx(QStringView texto);

} // namespace vorn::place
