// SPDX-License-Identifier: GPL-2.0-or-later
// The download dialog against a small https server of the test's own.
#include <serio/widgets/url_file_down_dlg.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// A certificate for 127.0.0.1 made for these tests, valid 2000 to 2199.
const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBWzCCAQGgAwIBAgIUduZEy8w7hlWR1BLsKI5AFZ1coS8wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTAwMDEwMTAwMDAwMFoYDzIxOTkxMjMx
MDAwMDAwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQSpuGpHeMi17WGdeMUnp5He737Mgj6lnnfIMDCRNDZPeMXpndeOg0M
ogEAEb/M/7B+EciKQiJGpc5Rl8wWwE4Moy8wLTAaBgNVHREEEzARhwR/AAABggls
b2NhbGhvc3QwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBFAiEA3Oot
p6kzJg9ZOvzAcrmALQxDLCM6Yvj8ORLNEzwTALQCIBEv4LfUR1qEvsQRqhK8eAKQ
zIoE1SG0aISXW7evfNHT
-----END CERTIFICATE-----
)";
const char kPrivateKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgs5R/ihAHpxb1LJi9
LSm24drtKbbnD6gKkP/d6lO5NpehRANCAAQSpuGpHeMi17WGdeMUnp5He737Mgj6
lnnfIMDCRNDZPeMXpndeOg0MogEAEb/M/7B+EciKQiJGpc5Rl8wWwE4M
-----END PRIVATE KEY-----
)";

QSslCertificate TestCertificate() { return QSslCertificate(QByteArray(kCertificate), QSsl::Pem); }

// Trusts the test certificate for the length of a test: the download still
// checks the server's certificate, against a list that now holds ours.
struct TrustTestCertificate {
    QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    TrustTestCertificate()
    {
        QSslConfiguration c = previous;
        c.addCaCertificate(TestCertificate());
        QSslConfiguration::setDefaultConfiguration(c);
    }
    ~TrustTestCertificate() { QSslConfiguration::setDefaultConfiguration(previous); }
};

// A one-file https server: each request gets body, with or without its
// length, or a 404.
class TinyHttpsServer : public QObject {
public:
    enum class Mode { WithLength, WithoutLength, NotFound };
    TinyHttpsServer(QByteArray body, Mode mode) : m_body(std::move(body)), m_mode(mode)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(TestCertificate());
        tls.setPrivateKey(QSslKey(QByteArray(kPrivateKey), QSsl::Ec, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
        m_server.setSslConfiguration(tls);
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                ++requests;
                QByteArray head;
                if (m_mode == Mode::NotFound)
                    head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                else if (m_mode == Mode::WithLength)
                    head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size()) +
                           "\r\nConnection: close\r\n\r\n";
                else
                    head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
                s->write(head);
                if (m_mode != Mode::NotFound)
                    s->write(m_body);
                s->disconnectFromHost();
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
    }
    QString Url(const char* name) const
    {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(QLatin1String(name));
    }
    void SetMode(Mode mode) { m_mode = mode; }
    int requests = 0;

private:
    QSslServer m_server;
    QByteArray m_body;
    Mode m_mode;
};

} // namespace

TEST(UrlFileDownDlg, ByteSizeTexts)
{
    EXPECT_EQ(CUrlFileDownDlg::FormatByteSize(0), QStringLiteral("0 bytes"));
    EXPECT_EQ(CUrlFileDownDlg::FormatByteSize(1023), QStringLiteral("1023 bytes"));
    EXPECT_EQ(CUrlFileDownDlg::FormatByteSize(1536), QStringLiteral("1.50 KB"));
    EXPECT_EQ(CUrlFileDownDlg::FormatByteSize(15 * 1024 + 100), QStringLiteral("15.0 KB"));
    EXPECT_EQ(CUrlFileDownDlg::FormatByteSize(150 * 1024 + 1000), QStringLiteral("150 KB"));
    EXPECT_EQ(CUrlFileDownDlg::FormatByteSize(1228800), QStringLiteral("1.17 MB"));
}

TEST(UrlFileDownDlg, DownloadsThenOffersUpdate)
{
    TrustTestCertificate trust;
    const QByteArray body(20000, 'x');
    TinyHttpsServer server(body, TinyHttpsServer::Mode::WithLength);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.bin"));
    CUrlFileDownDlg dlg(server.Url("new.bin"), path);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Download..."));
    EXPECT_EQ(dlg.StatusText()->text(), QStringLiteral("Downloaded 0.0KB of 0.0KB"));
    QSignalSpy ended(&dlg, &CUrlFileDownDlg::transferEnded);
    dlg.show();
    EXPECT_TRUE(dlg.UpdateButton()->isHidden());
    dlg.OnBtnDownload();
    EXPECT_FALSE(dlg.DownloadButton()->isEnabled());
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_TRUE(ended.at(0).at(0).toBool());
    EXPECT_TRUE(dlg.Succeeded());
    EXPECT_TRUE(dlg.DownloadButton()->isHidden());
    EXPECT_FALSE(dlg.UpdateButton()->isHidden());
    EXPECT_TRUE(dlg.UpdateButton()->isEnabled());
    EXPECT_EQ(dlg.ProgressBar()->value(), 100);
    EXPECT_EQ(dlg.StatusText()->text(), QStringLiteral("Downloaded 19.5 KB of 19.5 KB"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    dlg.UpdateButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(UrlFileDownDlg, UnknownLengthAndFailureAndRetry)
{
    TrustTestCertificate trust;
    TinyHttpsServer server(QByteArray(3000, 'y'), TinyHttpsServer::Mode::WithoutLength);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    CUrlFileDownDlg dlg(server.Url("f.bin"), path);
    QStringList shown;
    dlg.showMessage = [&](const QString& t) { shown.append(t); };
    QSignalSpy ended(&dlg, &CUrlFileDownDlg::transferEnded);
    dlg.show();
    dlg.UpdateProgress(1536, 0);
    EXPECT_EQ(dlg.StatusText()->text(), QStringLiteral("Downloaded 1.50 KB (total size unknown)"));
    EXPECT_EQ(dlg.ProgressBar()->value(), 0); // the bar stays where it was

    server.SetMode(TinyHttpsServer::Mode::NotFound);
    dlg.OnBtnDownload();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(dlg.Succeeded());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Download failed.  Error = 0x0000")));
    EXPECT_FALSE(dlg.DownloadButton()->isHidden());
    EXPECT_TRUE(dlg.UpdateButton()->isHidden());
    EXPECT_FALSE(QFile::exists(path)); // nothing half-written is left
    EXPECT_TRUE(dlg.isVisible());

    // A second press starts again from 0 and succeeds.
    server.SetMode(TinyHttpsServer::Mode::WithoutLength);
    dlg.ProgressBar()->setValue(40);
    dlg.DownloadButton()->click();
    EXPECT_EQ(dlg.ProgressBar()->value(), 0);
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_TRUE(dlg.Succeeded());
    EXPECT_EQ(server.requests, 2);
    EXPECT_EQ(QFileInfo(path).size(), 3000);
}

TEST(UrlFileDownDlg, AutoCloseEndsWithOkEvenAfterAFailure)
{
    TrustTestCertificate trust;
    TinyHttpsServer server({}, TinyHttpsServer::Mode::NotFound);
    QTemporaryDir dir;
    CUrlFileDownDlg dlg(server.Url("gone.bin"), dir.filePath(QStringLiteral("gone.bin")));
    QStringList shown;
    dlg.showMessage = [&](const QString& t) { shown.append(t); };
    dlg.SetAutoStart(1);
    dlg.SetAutoClose(1);
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.open();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.Succeeded()); // which is why the caller checks it
    EXPECT_TRUE(shown.isEmpty());
}

TEST(UrlFileDownDlg, PlainHttpIsRefusedAndAnUntrustedServerFails)
{
    TinyHttpsServer server(QByteArray(100, 'z'), TinyHttpsServer::Mode::WithLength);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("z.bin"));
    QString http = server.Url("z.bin");
    http.replace(QStringLiteral("https:"), QStringLiteral("http:"));
    {
        TrustTestCertificate trust;
        CUrlFileDownDlg dlg(http, path);
        QStringList shown;
        dlg.showMessage = [&](const QString& t) { shown.append(t); };
        QSignalSpy ended(&dlg, &CUrlFileDownDlg::transferEnded);
        dlg.show();
        dlg.OnBtnDownload();
        ASSERT_EQ(ended.size(), 1); // at once, without a connection
        EXPECT_FALSE(ended.at(0).at(0).toBool());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QStringLiteral("Only https addresses"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(http));
        EXPECT_TRUE(dlg.DownloadButton()->isEnabled());
    }
    // Certificates are checked: ours is not trusted here, so nothing is
    // asked of the server and nothing is written.
    CUrlFileDownDlg dlg(server.Url("z.bin"), path);
    QStringList shown;
    dlg.showMessage = [&](const QString& t) { shown.append(t); };
    QSignalSpy ended(&dlg, &CUrlFileDownDlg::transferEnded);
    dlg.show();
    dlg.OnBtnDownload();
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(dlg.Succeeded());
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(QFile::exists(path));
}
