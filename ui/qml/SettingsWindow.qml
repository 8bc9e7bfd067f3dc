import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import L10n 1.0
import LocalesListModel 1.0
import "theme"
import "custom"
import "components"

// The settings scene: every setting in one column, written on Save (the
// language at once), sign-out, and the store's pages. Each push starts from
// the current settings; leaving without Save drops what was edited.
Rectangle {
    id: settingsWindow

    // The language takes effect at the next start: the notice shows while the
    // chosen one differs from the one this run shows.
    readonly property bool restartNeeded: app.settings.locale !== app.settings.startLocale
    // The viewer preference is written only when the user clicked its box, so
    // that an untouched box leaves the question of the viewer unanswered.
    property bool viewerChoiceClicked: false

    signal goBack()
    signal logoutClicked()

    // Writes the edited settings, saves them and scans the library folder
    // when it changed; an unusable folder is refused and nothing is written.
    function saveChanges() {
        var folder = folderField.text
        // An empty text would leave the library without a folder.
        if (folder.length === 0 || !app.isDirWritable(folder)) {
            notWritableDialog.open()
            return
        }
        var initialFolder = app.settings.libraryDirectory
        app.settings.libraryDirectory = folder
        // A stored limit the box does not offer stays unless one is chosen.
        if (downloadsBox.currentIndex >= 0)
            app.settings.simultaneousDownloads = parseInt(downloadsBox.currentText, 10)
        app.settings.updateBookPolicy = policyBox.currentIndex
        app.settings.loggingEnabled = loggingBox.checked
        app.settings.showDeleteConfirmation = deleteConfirmationBox.checked
        if (viewerChoiceClicked)
            app.settings.preferTheAppInternalViewer = readerBox.checked
        app.settings.save()
        app.scanFolder(initialFolder, folder)
        settingsWindow.goBack()
    }

    function chooseFolder() {
        var chosen = app.selectFolderDialog(app.lastExistingDir(folderField.text))
        if (chosen.length > 0)
            showFolder(chosen)
    }

    // The folder from its start, where the field is too narrow for all of it.
    function showFolder(folder) {
        folderField.text = folder
        folderField.textField.cursorPosition = 0
    }

    color: "#2a2a2a"

    Component.onCompleted: {
        languageBox.currentIndex = languageBox.indexOfValue(app.settings.locale)
        showFolder(app.settings.libraryDirectory)
        downloadsBox.currentIndex = downloadsBox.find(String(app.settings.simultaneousDownloads))
        policyBox.currentIndex = app.settings.updateBookPolicy
        readerBox.checked = app.settings.preferTheAppInternalViewer
        loggingBox.checked = app.settings.loggingEnabled
        deleteConfirmationBox.checked = app.settings.showDeleteConfirmation
    }

    Rectangle {
        id: sideBar
        width: parent.width / 3 - parent.width / 99 - 1
        height: parent.height
        color: "#232323"

        ImageButton {
            objectName: "settingsBackButton"
            anchors.right: parent.right
            anchors.rightMargin: 60
            y: 28
            icon.source: "qrc:///icons/arrow_left_white.svg"
            icon.width: 22
            icon.height: 22
            Accessible.name: L10n.back
            onClicked: settingsWindow.goBack()
        }
    }

    Flickable {
        id: page
        objectName: "settingsPage"
        anchors.left: sideBar.right
        anchors.right: parent.right
        height: parent.height
        contentWidth: width
        contentHeight: column.y + column.height + 30
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Shown while some of the column is out of sight.
        ScrollBar.vertical: ScrollBar {
            policy: page.contentHeight > page.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: column
            x: 24
            y: 18
            width: page.width - x - 24
            spacing: 0

            Text {
                text: L10n.settings
                textFormat: Text.PlainText
                color: "#fff"
                font.family: Theme.montserrat
                font.weight: Font.Medium
                font.pixelSize: 16
            }

            SectionTitle { text: L10n.language }

            Row {
                id: restartNotice
                objectName: "restartNotice"
                visible: settingsWindow.restartNeeded
                bottomPadding: 8
                spacing: 6

                SvgImageHDPI {
                    y: (noticeText.height - height) / 2
                    width: 12
                    height: 12
                    source: "qrc:///icons/icon-error.svg"
                }

                Text {
                    id: noticeText
                    width: Math.min(implicitWidth, column.width - 18)
                    text: L10n.changeLanguageMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: "#BF1223"
                    font.family: Theme.montserrat
                    font.pixelSize: 12
                }
            }

            SettingsComboBox {
                id: languageBox
                objectName: "languageBox"
                model: LocalesListModel {}
                textRole: "nativeLanguageName"
                valueRole: "localeName"
                onActivated: app.settings.locale = currentValue
            }

            SectionTitle { text: L10n.download }

            Label12 { text: L10n.downloadDirectory }

            SelectFolderTextField {
                id: folderField
                objectName: "folderField"
                width: policyBox.width
                onBrowseClicked: settingsWindow.chooseFolder()
            }

            Label12 {
                topPadding: 23
                text: L10n.numberOfSimultaneousDownloads
            }

            SettingsComboBox {
                id: downloadsBox
                objectName: "downloadsBox"
                width: 50
                model: ["5", "3", "2", "1"]
            }

            SectionTitle {
                text: L10n.updates
                font.weight: Font.Medium
            }

            Label12 { text: L10n.ifFilesInTheLibraryHaveChanged }

            SettingsComboBox {
                id: policyBox
                objectName: "policyBox"
                // Wider than usual where a language's entries need it.
                width: Math.max(330, Math.min(column.width, leftPadding + rightPadding + 4
                    + Math.max(policyMetrics.advanceWidth(model[0]), policyMetrics.advanceWidth(model[1]),
                               policyMetrics.advanceWidth(model[2]))))

                FontMetrics {
                    id: policyMetrics
                    font: policyBox.font
                }

                // In the order of the update policies: the index is the policy.
                model: [L10n.alwaysAskBeforeReplacingOldFiles, L10n.autoDownloadArchiveOldFiles,
                        L10n.autoDownloadReplaceOldFiles]
            }

            SectionTitle { text: L10n.additionalOptions }

            Column {
                spacing: 7
                width: column.width

                SettingsCheckBox {
                    id: readerBox
                    objectName: "readerBox"
                    width: Math.min(implicitWidth, parent.width)
                    text: L10n.useBuiltinPdfReader
                    onClicked: settingsWindow.viewerChoiceClicked = true
                }

                SettingsCheckBox {
                    id: loggingBox
                    objectName: "loggingBox"
                    width: Math.min(implicitWidth, parent.width)
                    text: L10n.enableLogging
                }

                SettingsCheckBox {
                    id: deleteConfirmationBox
                    objectName: "deleteConfirmationBox"
                    width: Math.min(implicitWidth, parent.width)
                    text: L10n.showConfirmationWhenDeletingFile
                }
            }

            Item { width: 1; height: 24 }

            Row {
                spacing: 5

                SettingsButton {
                    objectName: "saveButton"
                    text: L10n.saveChanges
                    backgroundColor: "#1b8a53"
                    onClicked: settingsWindow.saveChanges()
                }

                SettingsButton {
                    objectName: "cancelButton"
                    text: L10n.cancel
                    backgroundColor: "#505050"
                    onClicked: settingsWindow.goBack()
                }
            }

            Item { width: 1; height: 18 }

            ImageButton {
                objectName: "signOutButton"
                height: 30
                icon.source: "qrc:///icons/sign_out_red.svg"
                icon.width: 18
                icon.height: 18
                spacing: 8
                text: L10n.signOut
                font.family: Theme.montserrat
                font.weight: Font.Medium
                font.pixelSize: 16
                palette.buttonText: "#e14343"
                onClicked: settingsWindow.logoutClicked()
            }

            Item { width: 1; height: 40 }

            ImageButton {
                objectName: "homePageLogo"
                icon.source: "qrc:///logos/vtn-logo-white.png"
                icon.width: 275
                icon.height: 36
                Accessible.name: app.applicationName
                onClicked: app.openWebPage("home")
            }

            Text {
                topPadding: 10
                bottomPadding: 10
                // Not translated.
                text: "Veltranor Library Application " + app.applicationVersion
                textFormat: Text.PlainText
                color: "#fff"
                font.family: Theme.montserrat
                font.weight: Font.Medium
                font.pixelSize: 12
            }

            Row {
                spacing: 5

                ImageButton {
                    objectName: "facebookButton"
                    icon.source: "qrc:///icons/settings/social_facebook.svg"
                    icon.width: 24
                    icon.height: 24
                    Accessible.name: "Facebook"
                    onClicked: app.openWebPage("facebook")
                }

                ImageButton {
                    objectName: "twitterButton"
                    icon.source: "qrc:///icons/settings/social_twitter.svg"
                    icon.width: 24
                    icon.height: 24
                    Accessible.name: "Twitter"
                    onClicked: app.openWebPage("twitter")
                }
            }
        }
    }

    MessageDialog {
        id: notWritableDialog
        objectName: "notWritableDialog"
        title: L10n.warning
        text: L10n.downloadDirectoryIsNotWritable
        icon: StandardIcon.Warning
        modality: Qt.ApplicationModal
        standardButtons: StandardButton.Ok
    }

    // A section's title in capitals, 18 pixels below what precedes it.
    component SectionTitle: Text {
        topPadding: 18
        bottomPadding: 8
        textFormat: Text.PlainText
        color: "#fff"
        font.family: Theme.montserrat
        font.weight: Font.DemiBold
        font.pixelSize: 14
        font.capitalization: Font.AllUppercase
    }

    // The label above a control.
    component Label12: Text {
        bottomPadding: 6
        width: Math.min(implicitWidth, parent ? parent.width : implicitWidth)
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: "#fff"
        font.family: Theme.montserrat
        font.pixelSize: 12
    }

    component SettingsComboBox: RoundedComboBox {
        width: 330
        height: 34
        radius: 8
        textColor: "#fff"
        separatorColor: "#303030"
        backgroundColor: Theme.settingsControlsBackground
        backgroundHoveredColor: Theme.settingsControlsHoveredBg
        shadowRadius: 5
        shadowStrength: 0.5
        font.family: Theme.montserrat
        font.weight: Font.Medium
        font.pixelSize: 12

        ToolTip.visible: hovered && !popup.visible && contentItem.truncated
        ToolTip.text: displayText
        ToolTip.delay: Theme.toolTipDelay
        ToolTip.timeout: Theme.toolTipTimeout
    }

    component SettingsButton: StyledButton {
        id: button
        width: Math.max(110, labelMetrics.advanceWidth + 36)
        height: 36
        radius: 8
        fontFamily: Theme.montserrat
        fontWeiht: Font.Medium
        fontHeight: 13

        TextMetrics {
            id: labelMetrics
            font: button.font
            text: button.text
        }
    }
}
