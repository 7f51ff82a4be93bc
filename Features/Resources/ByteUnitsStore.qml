pragma Singleton
import QtQuick
import Kelvarin.Resources

// The size units for views. A call to `format` inside a binding reads `binary`, so the binding
// is evaluated again, and the size redrawn, as soon as the units change.
QtObject {
    readonly property bool binary: ByteUnitsSource.binary

    function format(bytes) {
        void binary; // read here, so the calling binding depends on the units
        return ByteUnitsSource.format(bytes);
    }
}
