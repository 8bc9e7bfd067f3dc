import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import L10n 1.0
import "plaintext.js" as PlainText

// The sign-in scene over the stand-in store client: which road each filling
// of the fields takes, the chain of replies, and what the error row shows.
TestCase {
    id: testCase

    property Item scene: null

    name: "SignIn"
    when: windowShown
    width: 1280
    height: 800

    function named(name) {
        var item = findChild(scene, name)
        verify(item, name)
        return item
    }

    function init() {
        app.remoteAPI.calls = []
        app.calls = []
        var component = Qt.createComponent("qrc:/LoginWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        scene = createTemporaryObject(component, testCase.parent, { "width": 1280, "height": 800 })
        verify(scene)
        sceneTest.waitForFrame(scene)
    }

    function fill(email, password, key) {
        named("emailField").text = email
        named("passwordField").text = password
        named("keyField").text = key
    }

    function errorRowShows(text) {
        compare(named("errorRow").visible, true)
        compare(named("errorText").visible, true)
        compare(named("errorText").text, text)
        compare(named("validationText").visible, false)
    }

    function chainRuns() {
        compare(named("logInButton").enabled, false)
        compare(named("busyIndicator").visible, true)
        compare(named("errorRow").visible, false)
    }

    function chainEnded() {
        compare(named("logInButton").enabled, true)
        compare(named("busyIndicator").visible, false)
    }

    function start(how) {
        if (how === "button") {
            mouseClick(named("logInButton"))
        } else {
            var field = named(how)
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
        }
    }

    function test_roadFollowsTheFields_data() {
        var fillings = [
            { tag: "all three", email: "a@b.test", password: "pw", key: "K1",
              calls: ["doLogin(K1)"], error: "" },
            { tag: "key only", email: "", password: "", key: "K2", calls: ["doLogin(K2)"], error: "" },
            { tag: "key and e-mail", email: "a@b.test", password: "", key: "K3", calls: ["doLogin(K3)"], error: "" },
            { tag: "e-mail and password", email: "a@b.test", password: "pw", key: "",
              calls: ["validateLogin(a@b.test, pw)"], error: "" },
            { tag: "e-mail only", email: "a@b.test", password: "", key: "", calls: [],
              error: L10n.enterLoginAndPassword },
            { tag: "password only", email: "", password: "pw", key: "", calls: [],
              error: L10n.enterLoginAndPassword },
            { tag: "nothing", email: "", password: "", key: "", calls: [], error: L10n.enterLoginAndPassword }
        ]
        var rows = []
        var triggers = ["button", "emailField", "passwordField", "keyField"]
        for (var i = 0; i < fillings.length; ++i) {
            for (var t = 0; t < triggers.length; ++t) {
                var row = Object.assign({}, fillings[i])
                row.tag = fillings[i].tag + ", " + triggers[t]
                row.how = triggers[t]
                rows.push(row)
            }
        }
        return rows
    }

    function test_roadFollowsTheFields(data) {
        fill(data.email, data.password, data.key)
        start(data.how)
        compare(app.remoteAPI.calls, data.calls)
        if (data.error.length > 0) {
            errorRowShows(data.error)
            chainEnded()
        } else {
            chainRuns()
        }
    }

    function test_keySignInSucceeds() {
        fill("", "", "K")
        start("button")
        chainRuns()
        app.remoteAPI.loginSucceeded()
        chainEnded()
        compare(named("keyField").text, "")
        compare(named("errorRow").visible, false)
    }

    function test_refusedKeyShowsTheWrongKeyText() {
        fill("", "", "K")
        start("button")
        app.remoteAPI.loginFailed("")
        chainEnded()
        errorRowShows(L10n.wrongKey)
        compare(named("keyField").text, "K")
    }

    // Only the store's refusal of the key is a wrong key; a failure of the
    // network or the store is shown with its own text, never as markup.
    function test_loginFailureShownAsItIs_data() {
        return [
            { tag: "no network", message: "Connection refused" },
            { tag: "store failure", message: "Service temporarily unavailable" },
            { tag: "text with markup", message: PlainText.markup }
        ]
    }

    function test_loginFailureShownAsItIs(data) {
        fetchLog.clear()
        fill("", "", "K")
        start("button")
        app.remoteAPI.loginFailed(data.message)
        chainEnded()
        errorRowShows(data.message)
        verify(PlainText.showsPlain(named("errorText"), data.message))
        compare(named("keyField").text, "K")
        wait(50)
        compare(fetchLog.addresses(), [])
    }

    function test_credentialChainKeepsLogInDisabled() {
        fill("a@b.test", "pw", "")
        start("button")
        chainRuns()

        // The key is asked for with the texts the fields hold now.
        named("passwordField").text = "pw2"
        app.remoteAPI.validationLoginSucceeded()
        compare(app.remoteAPI.calls, ["validateLogin(a@b.test, pw)", "doGetKey(a@b.test, pw2)"])
        chainRuns()

        app.remoteAPI.getKeySucceeded("KEY")
        compare(named("keyField").text, "KEY")
        compare(app.remoteAPI.calls, ["validateLogin(a@b.test, pw)", "doGetKey(a@b.test, pw2)", "doLogin(KEY)"])
        chainRuns()

        app.remoteAPI.loginSucceeded()
        chainEnded()
        compare(named("keyField").text, "")
        compare(named("errorRow").visible, false)
    }

    function test_keyFromTheStoreRefused() {
        fill("a@b.test", "pw", "")
        start("button")
        app.remoteAPI.validationLoginSucceeded()
        app.remoteAPI.getKeySucceeded("KEY")
        app.remoteAPI.loginFailed("")
        chainEnded()
        errorRowShows(L10n.wrongKey)
    }

    function test_failureTexts_data() {
        var noMatch = L10n.noMatchForAccountMessage.arg("<a href=''><u>").arg("</u></a>")
        return [
            { tag: "validation refused", signal: "validationLoginFailed", message: noMatch,
              validation: noMatch, error: "" },
            { tag: "validation without answer", signal: "validationLoginFailed",
              message: L10n.invalidServerResponse, validation: L10n.invalidServerResponse, error: "" },
            { tag: "key refused with a text", signal: "getKeyFailed", message: "Account locked.",
              validation: "", error: "Account locked." },
            { tag: "key refused with markup", signal: "getKeyFailed", message: "<b>Locked</b> <a href='x'>here</a>",
              validation: "", error: "<b>Locked</b> <a href='x'>here</a>" },
            { tag: "key refused without a text", signal: "getKeyFailed", message: "",
              validation: "", error: L10n.invalidServerResponse }
        ]
    }

    function test_failureTexts(data) {
        fill("a@b.test", "pw", "")
        start("button")
        if (data.signal === "getKeyFailed") {
            app.remoteAPI.validationLoginSucceeded()
            app.remoteAPI.getKeyFailed(data.message)
        } else {
            app.remoteAPI.validationLoginFailed(data.message)
        }
        chainEnded()
        compare(named("errorRow").visible, true)
        compare(named("errorText").visible, data.error.length > 0)
        compare(named("validationText").visible, data.validation.length > 0)
        if (data.error.length > 0) {
            compare(named("errorText").text, data.error)
            // The store's texts never render markup.
            verify(PlainText.showsPlain(named("errorText"), data.error))
        } else {
            compare(named("validationText").text, data.validation)
        }
    }

    function test_validationFailureThenRefusedKeyShowsOnlyTheKeyText() {
        fill("a@b.test", "pw", "")
        start("button")
        app.remoteAPI.validationLoginFailed(L10n.invalidServerResponse)
        named("keyField").text = "K"
        start("keyField")
        compare(app.remoteAPI.calls, ["validateLogin(a@b.test, pw)", "doLogin(K)"])
        app.remoteAPI.loginFailed("")
        errorRowShows(L10n.wrongKey)
    }

    function test_typingHidesTheErrorRow_data() {
        return [ { tag: "e-mail", field: "emailField" }, { tag: "password", field: "passwordField" },
                 { tag: "key", field: "keyField" } ]
    }

    function test_typingHidesTheErrorRow(data) {
        start("button")
        compare(named("errorRow").visible, true)
        var field = named(data.field)
        field.forceActiveFocus()
        keyClick(Qt.Key_X)
        compare(field.text, "x")
        compare(named("errorRow").visible, false)
    }

    function test_hiddenErrorRowKeepsItsPlace() {
        var field = named("emailField")
        var before = field.mapToItem(scene, 0, 0).y
        start("button")
        compare(named("errorRow").visible, true)
        compare(field.mapToItem(scene, 0, 0).y, before)
    }

    function test_showHidePassword() {
        var link = named("showPasswordLink")
        var field = named("passwordField")
        compare(field.echoMode, TextInput.Password)
        compare(link.text, L10n.showPassword)
        mouseClick(link)
        compare(field.echoMode, TextInput.Normal)
        compare(link.text, L10n.hidePassword)
        mouseClick(link)
        compare(field.echoMode, TextInput.Password)
        compare(link.text, L10n.showPassword)
        // The key never shows.
        compare(named("keyField").echoMode, TextInput.Password)
    }

    function test_linksOpenTheSitePages() {
        mouseClick(named("applicationKeyLink"))
        compare(app.calls, ["openStorePage(/account_edit.php)"])

        fill("a@b.test", "pw", "")
        start("button")
        app.remoteAPI.validationLoginFailed(
            L10n.noMatchForAccountMessage.arg("<a href=''><u>").arg("</u></a>"))
        // Anywhere on the text, not only on its link.
        var text = named("validationText")
        mouseClick(text, 2, text.height / 2)
        compare(app.calls, ["openStorePage(/account_edit.php)", "openStorePage(/login.php)"])
    }

    function test_contextMenus_data() {
        return [
            { tag: "e-mail", field: "emailField", items: [L10n.paste, L10n.copy], selection: true },
            { tag: "password", field: "passwordField", items: [L10n.paste], selection: false },
            { tag: "key", field: "keyField", items: [L10n.paste], selection: false }
        ]
    }

    function test_contextMenus(data) {
        var field = named(data.field)
        field.text = "abcdef"
        field.forceActiveFocus()
        if (data.selection)
            field.select(1, 3)
        else
            field.cursorPosition = 3
        var menu = findChild(field, "fieldMenu")
        verify(menu)
        mouseClick(field, field.width - 20, field.height / 2, Qt.RightButton)
        tryCompare(menu, "opened", true)
        var texts = []
        for (var i = 0; i < menu.count; ++i)
            texts.push(menu.itemAt(i).text)
        compare(texts, data.items)
        // The right click moved neither the cursor nor the e-mail's selection.
        compare(field.cursorPosition, 3)
        if (data.selection) {
            compare(field.selectionStart, 1)
            compare(field.selectionEnd, 3)
        }
        menu.close()
        tryCompare(menu, "visible", false)
    }
}
