.pragma library

// The colour the model names ("neutral:11", "category:appData", "warning:11@0.25") in a palette.
function of(palette, name) {
    if (!palette || !name)
        return "transparent";
    const at = name.indexOf("@");
    const opacity = at >= 0 ? Number(name.slice(at + 1)) : 1;
    const base = at >= 0 ? name.slice(0, at) : name;
    const colon = base.indexOf(":");
    const kind = base.slice(0, colon);
    const value = base.slice(colon + 1);
    const c = kind === "category" ? palette.category(value) : palette.ramp(kind).step(Number(value));
    return Qt.rgba(c.r, c.g, c.b, c.a * opacity);
}
