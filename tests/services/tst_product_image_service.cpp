/*
 * Checks how normalizeImageSource turns what a user gives as an image into nothing, a web address
 * or a data URI. initTestCase first writes four small files into a temporary directory that the
 * data rows then point to. normalize_data pairs a source with a result or an error text, and
 * normalize runs one such row on a fresh service. Broken data URIs are tested apart, because they
 * raise ArgumentError instead of the state error that the table compares by text.
 */
#include "common/errors.h"
#include "services/product_image_service.h"
#include "support/catalogue_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kFormatMessage = QStringLiteral("Format image non supporte. Utilisez PNG, JPG, WEBP ou GIF.");
const QString kMissingMessage
    = QStringLiteral("Source image introuvable. Fournissez une URL http(s), une data URI ou un chemin local valide.");

} // namespace

class TestProductImageService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void normalize_data();
    void normalize();
    void malformedDataUriIsRefused_data();
    void malformedDataUriIsRefused();

private:
    QTemporaryDir m_dir;
    // The length is given because the bytes hold a zero: without it the array would stop at that
    // zero, after 8 bytes instead of 11. The four files share this content, so the type in an
    // expected data URI can come from the file ending alone.
    const QByteArray m_bytes = QByteArray("\x89PNG\r\n\x1a\n\x00\x01\xff", 11);
};

void TestProductImageService::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which would otherwise look for files
    // that are not there.
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("photos")));
    for (const QString &name : {QStringLiteral("photos/COCA.PNG"), QStringLiteral("zebu.jpeg"),
             QStringLiteral("logo.bmp"), QStringLiteral("anim.gif")}) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_bytes);
    }
}

void TestProductImageService::normalize_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::addColumn<QString>("error");

    const QString base64 = QString::fromLatin1(m_bytes.toBase64());
    const QString png = QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    // A blank source is no error: it means no image and gives an empty optional.
    QTest::addRow("blank") << QStringLiteral("  ") << std::optional<QString>() << QString();
    // The outer spaces go, the one inside the address stays unencoded.
    QTest::addRow("https kept as typed") << QStringLiteral(" https://cdn.example.org/a b.png ")
                                         << std::optional(QStringLiteral("https://cdn.example.org/a b.png"))
                                         << QString();
    QTest::addRow("http without image ending")
        << QStringLiteral("http://192.168.1.2/photo") << std::optional(QStringLiteral("http://192.168.1.2/photo"))
        << QString();
    QTest::addRow("png data URI kept") << png << std::optional(png) << QString();
    QTest::addRow("svg data URI refused")
        << QStringLiteral("data:image/svg+xml;base64,PHN2Zz4=") << std::optional<QString>() << kFormatMessage;
    QTest::addRow("upper-case ending read")
        << m_dir.filePath(QStringLiteral("photos/COCA.PNG"))
        << std::optional(QStringLiteral("data:image/png;base64,") + base64) << QString();
    QTest::addRow("jpeg ending") << m_dir.filePath(QStringLiteral("zebu.jpeg"))
                                 << std::optional(QStringLiteral("data:image/jpeg;base64,") + base64) << QString();
    QTest::addRow("gif ending") << m_dir.filePath(QStringLiteral("anim.gif"))
                                << std::optional(QStringLiteral("data:image/gif;base64,") + base64) << QString();
    // This file exists, so the refusal can come from its ending and not from its absence.
    QTest::addRow("bmp file refused") << m_dir.filePath(QStringLiteral("logo.bmp")) << std::optional<QString>()
                                      << kFormatMessage;
    QTest::addRow("missing png file") << m_dir.filePath(QStringLiteral("absent.png")) << std::optional<QString>()
                                      << kMissingMessage;
    // Absence is found before the ending is judged: the same ending gives the format message when
    // the file is there.
    QTest::addRow("missing bmp file") << m_dir.filePath(QStringLiteral("absent.bmp")) << std::optional<QString>()
                                      << kMissingMessage;
    QTest::addRow("a folder is no file") << m_dir.filePath(QStringLiteral("photos")) << std::optional<QString>()
                                         << kMissingMessage;
    QTest::addRow("ftp address is a path")
        << QStringLiteral("ftp://example.org/a.png") << std::optional<QString>() << kMissingMessage;
}

void TestProductImageService::normalize()
{
    QFETCH(QString, source);
    QFETCH(std::optional<QString>, expected);
    QFETCH(QString, error);

    ProductImageService service;
    std::optional<QString> result;
    // Rows with a refusal leave result unset, so it is compared just when no error text is
    // expected.
    QCOMPARE(fixture::stateErrorOf([&] { result = service.normalizeImageSource(source); }), error);
    if (error.isEmpty())
        QCOMPARE(result, expected);
}

void TestProductImageService::malformedDataUriIsRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addRow("no comma") << QStringLiteral("data:image/png;base64");
    QTest::addRow("bad base64") << QStringLiteral("data:image/png;base64,@@@@");
}

void TestProductImageService::malformedDataUriIsRefused()
{
    QFETCH(QString, source);
    QVERIFY_THROWS_EXCEPTION(ArgumentError, ProductImageService().normalizeImageSource(source));
}

QTEST_GUILESS_MAIN(TestProductImageService)
#include "tst_product_image_service.moc"
