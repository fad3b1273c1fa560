#pragma once
// Installation settings: the INI file "vorn.ini" in the program folder
// (QSettings), readable by its owner only. They hold the database password,
// the district occurrence servers and the web link hosts. No value read here
// is ever logged or shown.
#include <QString>

namespace vorn::platform {

// Keys of vorn.ini.
namespace chave {
inline constexpr char senhaBaseDados[] = "senhaBaseDados";
// One entry per district code: "ligacoesCDOS/01" .. "ligacoesCDOS/18".
inline constexpr char ligacoesCDOS[] = "ligacoesCDOS";
// Web link bases (scheme and host, or a whole page address).
inline constexpr char servidorPrevisao[] = "web/servidorPrevisao";           // weather forecast
inline constexpr char servidorVento[] = "web/servidorVento";                 // wind map
inline constexpr char servidorVentoEmbebido[] = "web/servidorVentoEmbebido"; // wind map in a frame
inline constexpr char paginaMapas[] = "web/paginaMapas";                     // maker's maps page
inline constexpr char servidorFlorestal[] = "web/servidorFlorestal";         // fire frequency and list
inline constexpr char servidorIcones[] = "web/servidorIcones";               // KML icon server
inline constexpr char servidorPontosAgua[] = "web/servidorPontosAgua";       // water-point pages
// The program that opens map files (see Shell.h); empty: the desktop's choice.
inline constexpr char visualizadorMapas[] = "visualizadorMapas";
} // namespace chave

// programFolder()/vorn.ini
QString settingsFile();

// The value of a key, or `omissao` when absent.
QString installSetting(const QString& key, const QString& omissao = QString());
// Whether the key is present (with any value, empty too).
// False (and told once) when the file holds a value that Qt's reader would
// take for one of its binary forms ("@Variant(...)"): nothing of it is read.
bool settingsFileReadable();
bool hasInstallSetting(const QString& key);
// Writes a key (installation tools, tests); the file is kept owner-only.
void setInstallSetting(const QString& key, const QString& value);

// The database password (empty when the databases carry none). SQLite files
// carry no password: it is held for the installation, never used in a query.
QString senhaBaseDados();
// The connection of a district's occurrence server; `codigo` must be exactly
// one of "01".."18", otherwise empty.
QString ligacaoCDOS(const QString& codigo);

} // namespace vorn::platform
