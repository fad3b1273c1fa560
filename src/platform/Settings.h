#pragma once
// Installation settings: the INI file "vorn.ini" in the program folder
// (read and written as Ini.h says), created readable by its owner only. They
// hold the database password, the district occurrence servers and the web
// link hosts. No value read here is ever logged or shown.
//
// Reading never changes the file or its mode. A write goes to the file that a
// symbolic link leads to, keeps the file's owner and mode, and holds a lock on
// the file from its reading to its replacement, so that tools writing at once
// (in any process) all keep their keys; a writer waits up to 30 s for another.
//
// The file is read and parsed once, and again only when it changed (its
// size, times or inode; within two seconds of a change, by its content). A
// version that holds refused values, that is in an encoding the program does
// not read, or that cannot be opened is told once, naming the keys and lines
// (never a value).
#include <QList>
#include <QString>

#include <utility>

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

// The value of a key, or `omissao` when absent or refused.
QString installSetting(const QString& key, const QString& omissao = QString());
// Whether the key is present (with any value, empty too) and not refused.
bool hasInstallSetting(const QString& key);
// Writes a key (installation tools, tests): its line's value is replaced, or
// a line is added in its section; every other byte of the file is kept, and
// the file is replaced at once (a new one owner-only). False when the file
// cannot be read or written.
bool setInstallSetting(const QString& key, const QString& value);
// Adds to the settings file `ficheiro` (created owner-only when missing) each
// key of `valores` that it does not hold, refused ones counting as held; the
// rest of the file is kept byte for byte, and a file that holds them all is
// not written at all. False, with the reason in `erro` (Portuguese), when the
// file cannot be read or written.
bool acrescentaDefinicoes(const QString& ficheiro, const QList<std::pair<QString, QString>>& valores, QString& erro);

// The database password (empty when the databases carry none). SQLite files
// carry no password: it is held for the installation, never used in a query.
QString senhaBaseDados();
// The connection of a district's occurrence server; `codigo` must be exactly
// one of "01".."18", otherwise empty.
QString ligacaoCDOS(const QString& codigo);

} // namespace vorn::platform
