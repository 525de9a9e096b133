#include "viewers/help_collection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

#include <cstring>

#include "files/file_lookup.h"

namespace kestsss::platform {
namespace {

// Every SQLite database starts with these 16 bytes; anything else is not a collection, and
// SQLite would only find that out later, at the first query.
constexpr char SqliteHeader[] = "SQLite format 3";

bool StartsAsSqliteDatabase(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(sizeof SqliteHeader);
    return header.size() == static_cast<qsizetype>(sizeof SqliteHeader) &&
           std::memcmp(header.constData(), SqliteHeader, sizeof SqliteHeader) == 0;
}

// A registered documentation file is stored relative to the collection's directory.
bool DocumentationReadable(const QString& collectionPath, const QString& storedPath) {
    const QString path = QFileInfo(collectionPath).dir().absoluteFilePath(storedPath);
    return IsRegularFile(path.toStdString()) && StartsAsSqliteDatabase(path);
}

std::optional<HelpCollection> QueryNamespaces(QSqlDatabase& database, const QString& path) {
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT Name, FilePath FROM NamespaceTable")))
        return std::nullopt;
    HelpCollection collection;
    while (query.next()) {
        if (!DocumentationReadable(path, query.value(1).toString()))
            return std::nullopt;
        collection.namespaces.push_back(query.value(0).toString().toStdString());
    }
    if (collection.namespaces.empty())
        return std::nullopt;
    return collection;
}

}  // namespace

std::optional<HelpCollection> ReadHelpCollection(const std::string& path) {
    const QString file = QString::fromStdString(path);
    if (!IsRegularFile(path) || !StartsAsSqliteDatabase(file) ||
        !QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return std::nullopt;
    // A connection of its own, removed again, so that no other database user is disturbed.
    const QString connection = QUuid::createUuid().toString();
    std::optional<HelpCollection> collection;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(file);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (database.open())
            collection = QueryNamespaces(database, file);
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return collection;
}

}  // namespace kestsss::platform
