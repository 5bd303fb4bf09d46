/*
 * A modal dialog for editing the MQTT broker settings of a RemoteDirectory: server URL, user,
 * password file and base topic. Its fields start from the directory's current settings. While it
 * is open, a label lists the controllers the directory knows and is refreshed on each changed
 * signal. Accepting checks the URL, then the base topic, then the password file. The first problem
 * found is shown in red and the dialog stays open. Only when every check passes are the settings
 * stored, handed to the directory and the dialog closed.
 */
#include "remote/brokerdialog.h"

#include "core/printabletext.h"
#include "remote/remotedirectory.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BrokerDialog::BrokerDialog(RemoteDirectory& directory, QWidget* parent)
    : QDialog(parent), m_directory(directory), m_url(new QLineEdit(this)), m_user(new QLineEdit(this)),
      m_passwordFile(new QLineEdit(this)), m_baseTopic(new QLineEdit(this)), m_controllers(new QLabel(this)),
      m_problem(new QLabel(this))
{
    setWindowTitle(title());
    if (parent) {
        // A dialog is a window of its own and takes no font from the window that opens it.
        setFont(parent->font());
        setWindowIcon(parent->windowIcon());
    }
    // Fields are filled from the directory's stored settings, so cancelling leaves those settings
    // as they were.
    const BrokerSettings& current = directory.settings();
    m_url->setText(current.url);
    m_url->setPlaceholderText(tr("mqtt://serwer:1883"));
    m_url->setObjectName(QStringLiteral("url"));
    m_user->setText(current.user);
    m_user->setObjectName(QStringLiteral("user"));
    m_passwordFile->setText(current.passwordFile);
    m_passwordFile->setObjectName(QStringLiteral("passwordFile"));
    m_passwordFile->setToolTip(tr("Plik, którego pierwszy wiersz jest hasłem; bez niego hasło "
                                  "jest brane ze zmiennej KELVOR_MQTT_PASSWORD"));
    m_baseTopic->setText(current.roots.base);
    m_baseTopic->setObjectName(QStringLiteral("baseTopic"));
    m_baseTopic->setToolTip(tr("Pierwszy poziom tematów usługi, jak jej opcja --base-topic"));

    auto* choose = new QPushButton(tr("Wybierz…"), this);
    connect(choose, &QPushButton::clicked, this, &BrokerDialog::choosePasswordFile);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_passwordFile);
    fileRow->addWidget(choose);

    auto* form = new QFormLayout;
    form->addRow(tr("Serwer MQTT:"), m_url);
    form->addRow(tr("Użytkownik:"), m_user);
    form->addRow(tr("Plik z hasłem:"), fileRow);
    form->addRow(tr("Temat bazowy:"), m_baseTopic);

    auto* note = new QLabel(tr("Hasło nie jest zapisywane w ustawieniach programu."), this);
    m_controllers->setObjectName(QStringLiteral("controllers"));
    m_controllers->setWordWrap(true);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #c00000"));
    // Kept hidden until accept finds a problem; it is not hidden again once shown.
    m_problem->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &BrokerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BrokerDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(m_controllers);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    setMinimumWidth(380);

    // The initial call fills the label now; the connection keeps it current while the dialog is
    // open.
    connect(&m_directory, &RemoteDirectory::changed, this, &BrokerDialog::showControllers);
    showControllers();
}

bool BrokerDialog::edit(RemoteDirectory& directory, QWidget* parent)
{
    // Returns true only when accept passed every check and applied the settings.
    BrokerDialog dialog(directory, parent);
    return dialog.exec() == QDialog::Accepted;
}

BrokerSettings BrokerDialog::settings() const
{
    // URL, user and base topic are trimmed; the password file path is kept exactly as typed.
    BrokerSettings chosen{m_url->text().trimmed(), m_user->text().trimmed(), m_passwordFile->text()};
    chosen.roots.base = m_baseTopic->text().trimmed();
    return chosen;
}

void BrokerDialog::showControllers()
{
    QStringList names;
    for (const PortList::Port& port : m_directory.ports())
        names << port.display;
    // Tests the directory's stored URL, not the one being typed, so the text describes the broker
    // in use until accept applies a new one.
    if (m_directory.settings().url.isEmpty())
        m_controllers->setText(tr("Nie wybrano serwera: strzałki portu pokazują tylko porty tego "
                                  "komputera."));
    else if (names.isEmpty())
        m_controllers->setText(tr("Na serwerze nie ogłasza się teraz żaden sterownik."));
    else
        m_controllers->setText(
            tr("Sterowniki na serwerze: %1.").arg(printableText(names.join(QStringLiteral(", ")))));
}

void BrokerDialog::choosePasswordFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Plik z hasłem"), m_passwordFile->text());
    // A cancelled file dialog returns an empty path, which leaves the field unchanged.
    if (!path.isEmpty())
        m_passwordFile->setText(path);
}

void BrokerDialog::accept()
{
    const BrokerSettings chosen = settings();
    QString problem = BrokerSettings::urlProblem(chosen.url);
    // Checks run in order and the first problem wins: with a bad URL and a topic containing "#",
    // only the URL message is shown.
    if (problem.isEmpty() && !TopicRoots::problem(chosen.roots.base).isEmpty())
        problem = tr("Temat bazowy to poziomy rozdzielone znakiem /, bez + i #, bez pustego poziomu, "
                     "najwyżej %1 znaków.")
                      .arg(TopicRoots::MaxChars);
    QByteArray password;
    // The file is read only when the earlier checks passed and a path was given; only the problem
    // it reports is used here.
    if (problem.isEmpty() && !chosen.passwordFile.isEmpty())
        BrokerSettings::readPasswordFile(chosen.passwordFile, &password, &problem);
    if (!problem.isEmpty()) {
        m_problem->setText(problem);
        m_problem->show();
        // Returning without QDialog::accept keeps the dialog open with the red message.
        return;
    }
    chosen.store();
    m_directory.setBroker(chosen);
    QDialog::accept();
}
