// What a stored document answers: gzip only to clients that accept it, 304 only for a tag they hold.
#include "http/http_cached_body.h"

#include <QTest>

class TestHttpCachedBody : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void acceptsGzip_data()
    {
        QTest::addColumn<QByteArray>("header"); // "-": no Accept-Encoding at all
        QTest::addColumn<bool>("gzip");
        QTest::addRow("absent") << QByteArray("-") << false;
        // Unlike the row above, the header is present but names no coding.
        QTest::addRow("empty") << QByteArray("") << false;
        QTest::addRow("browser list") << QByteArray("gzip, deflate, br, zstd") << true;
        QTest::addRow("upper case with weight") << QByteArray("GZIP;q=0.5") << true;
        QTest::addRow("spaces around the weight") << QByteArray("br ; q=1, gzip ; q=0.2") << true;
        QTest::addRow("refused by weight 0") << QByteArray("gzip;q=0") << false;
        // The weight counts as a number: 0.000 refuses just as 0 does.
        QTest::addRow("refused by weight 0.000") << QByteArray("deflate, gzip;q=0.000") << false;
        QTest::addRow("old name") << QByteArray("x-gzip") << true;
        QTest::addRow("any coding") << QByteArray("*") << true;
        // The entry that names gzip outweighs the wildcard, even though the wildcard comes later.
        QTest::addRow("any coding but gzip") << QByteArray("gzip;q=0, *") << false;
        QTest::addRow("any coding refused") << QByteArray("*;q=0") << false;
        QTest::addRow("identity only") << QByteArray("identity") << false;
        // Names must match whole; a search for "gzip" inside the header would accept this one.
        QTest::addRow("a coding that merely contains the word") << QByteArray("notgzip") << false;
    }

    void acceptsGzip()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, gzip);
        HttpRequest request;
        // "-" leaves the header out altogether, so that an absent header and an empty one are
        // tested apart.
        if (header != "-")
            request.headers.emplace_back("Accept-Encoding", header);
        QCOMPARE(HttpCachedBody::acceptsGzip(request), gzip);
    }

    void matchesAny_data()
    {
        QTest::addColumn<QByteArray>("ifNoneMatch");
        QTest::addColumn<bool>("matches");
        QTest::addRow("the tag") << QByteArray("\"abc\"") << true;
        QTest::addRow("weak form of the tag") << QByteArray("W/\"abc\"") << true;
        // Blanks around the commas, two of them after the first, are not part of the tags.
        QTest::addRow("in a list") << QByteArray("\"x\",  \"abc\" , \"y\"") << true;
        QTest::addRow("any") << QByteArray("*") << true;
        QTest::addRow("another tag") << QByteArray("\"abd\"") << false;
        QTest::addRow("without quotes") << QByteArray("abc") << false;
        // It begins like the stored tag, but a shared beginning is no match.
        QTest::addRow("the gzip tag") << QByteArray("\"abc-gzip\"") << false;
        QTest::addRow("empty") << QByteArray("") << false;
    }

    void matchesAny()
    {
        QFETCH(QByteArray, ifNoneMatch);
        QFETCH(bool, matches);
        // The stored tag is passed with its quotes, which is why a bare abc differs from it.
        QCOMPARE(HttpCachedBody::matchesAny(ifNoneMatch, "\"abc\""), matches);
    }

    // A gzip stream spends 18 bytes on its header and trailer alone, so two bytes of text can only
    // grow.
    void aBodyThatGzipCannotShrinkIsSentAsItIs()
    {
        HttpCachedBody body("text/plain", "ok");
        HttpRequest request;
        // The client does accept gzip, which leaves the size as the reason for a plain answer.
        request.headers.emplace_back("accept-encoding", "gzip");
        const HttpResponse response = body.answer(request);
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray("ok"));
        for (const auto &[name, value] : response.headers) {
            QVERIFY(name != "content-encoding");
            // The tag must be that of the plain bytes, since those are what was sent.
            if (name == "etag")
                QCOMPARE(value, body.etag());
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpCachedBody)
#include "tst_http_cached_body.moc"
