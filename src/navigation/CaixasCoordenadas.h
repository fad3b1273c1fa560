#pragma once
// The two sets of boxes of the navigation window's tab "Coord", each brought
// into line with the other. Every box is read by its leading number (a text
// that does not begin with one reads 0); numbers are written in default
// number text.
#include <QString>
#include <optional>

namespace vorn::navegacao {

// Latitude north and longitude west in degrees, minutes and seconds.
struct CaixasWGS84 {
    QString latd, latm, lats, lond, lonm, lons;
    bool operator==(const CaixasWGS84&) const = default;
};

// Gauss-Militar x and y in metres.
struct CaixasGM {
    QString xx, yy;
    bool convertido = true; // false: no conversion, the boxes read "0"
    bool operator==(const CaixasGM&) const = default;
};

// WGS 84 boxes to Gauss-Militar: whole metres cut toward zero; the sign of
// the longitude's parts is ignored (always west).
CaixasGM passoW(const CaixasWGS84& wgs);

// Gauss-Militar boxes to WGS 84: whole degrees, minutes and seconds (cut);
// none when the point has no WGS84 position.
std::optional<CaixasWGS84> passoG(const QString& xx, const QString& yy);

} // namespace vorn::navegacao
