// Every reader of outside text in the number and coordinate code: the
// leading-number rule, whole-text numbers, the WGS84 coordinate texts and
// the bearings typed for two sight lines.
#include "geo/CodigoPV.h"
#include "geo/Coordenadas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorn;
    using namespace vorn::Coordenadas;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const double v = leadingNumber(text);
    require(std::isfinite(v));
    require(!(v == 0 && std::signbit(v)));
    require(startsWithNumber(text) || v == 0);
    // Number text reads back as the same value.
    require(leadingNumber(numText(v)) == numTextValue(v));
    require(std::isfinite(numTextValue(v)));
    if (const auto w = wholeNumber(text)) {
        require(std::isfinite(*w));
        require(*w == v);
    }
    (void)formatMask(v, u"##0.00");
    (void)formatMask(v, u"#0.##");
    (void)formatMask(v, u"##.##");
    try {
        (void)roundHalfEven32(v);
    } catch (const OverflowError&) {}

    // Latitude and longitude texts: split at the first line feed.
    const qsizetype nl = text.indexOf(u'\n');
    const QString lat = nl < 0 ? text : text.left(nl);
    const QString lon = nl < 0 ? QString() : text.mid(nl + 1);
    double g[6] = {-1, -1, -1, -1, -1, -1};
    double x = -7, y = -7;
    const ResultadoTexto r = textoWGS84ParaGaussMilitar(lat, lon, g[0], g[1], g[2], g[3], g[4], g[5], x, y);
    for (double part : g) require(std::isfinite(part));
    if (r == ResultadoTexto::Ok)
        require(std::isfinite(x) && std::isfinite(y) && x == std::trunc(x) && y == std::trunc(y));
    else
        require(x == -7 && y == -7);

    // The same texts as the six parts of a position.
    const QStringList parts = text.split(u'\n');
    QString p[6];
    for (int i = 0; i < 6 && i < parts.size(); ++i) p[i] = parts[i];
    x = -7;
    y = -7;
    if (WGS84ParaGaussMilitar(p[0], p[1], p[2], p[3], p[4], p[5], x, y))
        require(std::isfinite(x) && std::isfinite(y));
    else
        require(x == -7 && y == -7);

    // Two posts from the first 16 bytes, their bearings from the first two parts.
    std::int32_t xy[4] = {100000, 200000, 110000, 200000};
    if (size >= sizeof xy) std::memcpy(xy, data, sizeof xy);
    for (bool silencioso : {false, true}) {
        std::int32_t xi = -7, yi = -7;
        bool ok = false;
        if (silencioso) {
            CodigoPV::intersectaVisadasSilencioso(xy[0], xy[1], xy[2], xy[3], p[0], p[1], xi, yi, ok);
        } else {
            platform::ScopedRecordingMessages rec;
            ok = CodigoPV::intersectaVisadas(xy[0], xy[1], xy[2], xy[3], p[0], p[1], xi, yi);
            require(ok == rec->entries.empty());
        }
        if (!ok) require(xi == -7 && yi == -7);
    }
    return 0;
}
