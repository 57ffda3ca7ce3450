/*
 * Serves page assets from a table filled by one walk of the resource tree, so later lookups read
 * no resource; an unreadable resource or an unknown name ends in an exception.
 */
#include "web/web_asset.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>

#include <stdexcept>

namespace {

const QString kRoot = QStringLiteral(":/web/");

QHash<QString, QString> readAll()
{
    QHash<QString, QString> assets;
    QDirIterator files(kRoot, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::logic_error("Unreadable web asset " + path.toStdString());
        // Cutting off the prefix stores ":/web/front_office/menu.css" under
        // "front_office/menu.css", the form in which callers ask for it.
        assets.insert(path.mid(kRoot.size()), QLatin1Char('\n') + QString::fromUtf8(file.readAll()));
    }
    return assets;
}

} // namespace

const QString &webAsset(QStringView path)
{
    // Filled once, before any page uses it, and never changed afterwards.
    static const QHash<QString, QString> assets = readAll();
    const auto found = assets.constFind(path.toString());
    if (found == assets.constEnd())
        throw std::logic_error("Web asset not compiled in: " + path.toString().toStdString());
    return *found;
}
