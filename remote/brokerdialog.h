#pragma once

#include "remote/brokersettings.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class RemoteDirectory;

// "Zdalne sterowniki": the broker both windows find remote controllers on, with the user and
// the file that holds the password. OK keeps it (the password file's name, never the
// password) and hands it to the directory, which then lists that broker's controllers.
class BrokerDialog : public QDialog
{
    Q_OBJECT
public:
    BrokerDialog(RemoteDirectory& directory, QWidget* parent = nullptr);

    // Opens the dialog on `parent`'s font; returns whether the settings were changed.
    static bool edit(RemoteDirectory& directory, QWidget* parent);

    BrokerSettings settings() const;

    static QString title() { return tr("Zdalne sterowniki"); }

public Q_SLOTS:
    void accept() override;

private:
    void showControllers();
    void choosePasswordFile();

    RemoteDirectory& m_directory;
    QLineEdit* m_url;
    QLineEdit* m_user;
    QLineEdit* m_passwordFile;
    QLineEdit* m_baseTopic;
    QLabel* m_controllers;
    QLabel* m_problem;
};
