// The register on a small file system that fills up: writes are refused in Portuguese, the
// server goes on, and everything it acknowledged is stored and consistent.
#include "Layouts.h"
#include "NetConnection.h"
#include "RpcError.h"
#include "StoreFixture.h"
#include "TestServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace {

// A tmpfs of its own, mounted for one test; isMounted() false where the machine does not allow it.
class SmallDisk {
public:
    // Runs the system's mount command. The disk counts as mounted only if the command ended in
    // time, did not crash and returned 0; otherwise its error text is kept for the skip message.
    explicit SmallDisk(const QString& size)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1").arg(size), QStringLiteral("tmpfs"), m_dir.path()});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        m_problem = QString::fromUtf8(mount.readAllStandardError()).trimmed();
    }
    ~SmallDisk()
    {
        if (m_mounted) {
            // A lazy unmount detaches the directory even if a file on it is still open. It runs
            // before m_dir is destroyed, so the temporary directory is removed only once the mount
            // is off it.
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
        }
    }
    bool isMounted() const { return m_mounted; }
    QString problem() const { return m_problem; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Fills the disk with a file until only `left` bytes remain free.
    void leaveFree(qint64 left)
    {
        struct statvfs st {};
        ASSERT_EQ(::statvfs(QFile::encodeName(m_dir.path()).constData(), &st), 0);
        // Free blocks are counted in units of the fragment size, so the two have to be multiplied
        // to get bytes.
        const qint64 freeBytes = qint64(st.f_bavail) * qint64(st.f_frsize);
        QFile ballast(path(QStringLiteral("ballast")));
        ASSERT_TRUE(ballast.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'b');
        // Writes whole blocks of 64 KiB only, so up to one block more than `left` can stay free.
        // With 1000 KiB free and 192 to leave, 12 blocks (768 KiB) fit into the 808 allowed, and
        // 232 KiB remain.
        for (qint64 n = 0; n + block.size() <= freeBytes - left; n += block.size()) {
            ASSERT_EQ(ballast.write(block), block.size());
        }
        ballast.close();
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_problem;
};

} // namespace

TEST(DiskFull, WritesAreRefusedInPortugueseAndNothingAcknowledgedIsLost)
{
    SmallDisk disk(QStringLiteral("16m"));
    if (!disk.isMounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.problem().toStdString() << ")";
    }
    testsupport::TestServer server;
    server.start(true, disk.path(QStringLiteral("lalur.db")));
    // Comes after the start, so that the server sets up its database while there is room and the
    // shortage first meets the calls below.
    disk.leaveFree(192 * 1024);

    rpc::TNetConnection net;
    net.ServerName = QStringLiteral("FSC41500.rdmLalurA");
    net.Port = server.port();
    QList<double> acknowledged;
    QString refusal;
    int code = 0;
    // Ends at the first refusal. The upper limit turns a disk that never fills into a failed check
    // instead of an endless loop.
    for (int i = 0; i < 20000 && refusal.isEmpty(); ++i) {
        try {
            const double nr = net.call(QStringLiteral("getProximoCodigo"), {}).toDouble();
            auto row = adjustmentRow(nr, QStringLiteral("4"), 10.0 + i);
            // Padding the history to 190 characters makes each row take more room, so the disk
            // fills in fewer calls.
            row[6] = QStringLiteral("Histórico que ocupa o disco %1 ").arg(i).leftJustified(190, QLatin1Char('x'));
            net.call(QStringLiteral("setLancamento"),
                     {QVariant::fromValue(insertDelta(server::layouts::lancParteA(), {row}))});
            // Reached only when both calls returned, so a number that was drawn but whose
            // adjustment was refused is not expected in the table later.
            acknowledged << nr;
        } catch (const rpc::RpcError& e) {
            refusal = e.Message();
            code = e.code();
        }
    }
    ASSERT_FALSE(refusal.isEmpty()) << "the disk never filled";
    EXPECT_EQ(code, rpc::ServerRefusal);
    EXPECT_EQ(refusal, QStringLiteral("O disco do servidor está cheio: nada foi gravado."));
    EXPECT_GT(acknowledged.size(), 0);

    // The server goes on: reads are answered, and writes again once there is room.
    EXPECT_TRUE(server.isRunning());
    EXPECT_NO_THROW(net.call(QStringLiteral("ValidaLancCont"),
                             {QStringLiteral("01"), QStringLiteral("000001"), QStringLiteral("1")}));
    // Removing the ballast gives the space back to the same running server, which has to accept
    // the next write without a restart.
    QFile::remove(disk.path(QStringLiteral("ballast")));
    const double nr = net.call(QStringLiteral("getProximoCodigo"), {}).toDouble();
    net.call(QStringLiteral("setLancamento"),
             {QVariant::fromValue(insertDelta(server::layouts::lancParteA(), {adjustmentRow(nr, "4", 1.0)}))});
    acknowledged << nr;
    net.Close();
    // The database is read directly and checked by the tool only after the server has stopped.
    server.stop();

    for (double n : acknowledged) {
        EXPECT_EQ(testsupport::query(server.databasePath(),
                                     QStringLiteral("SELECT COUNT(*) FROM LANCPARTEA WHERE "
                                                    "NRSEQLALURA = ?"),
                                     {n})
                      .value(0)
                      .value(0)
                      .toInt(),
                  1)
            << "acknowledged adjustment " << n << " is missing";
    }
    QString output;
    // Counting rows shows that none is missing; the tool's exit code 0 is what stands for the
    // consistency of the rest.
    EXPECT_EQ(server.runTool({QStringLiteral("--check")}, &output), 0) << output.toStdString();
}
