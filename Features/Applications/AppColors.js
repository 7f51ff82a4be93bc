.pragma library

// The colour of a spec the model gives ("neutral:11", "category:appData", "warning:11@0.25") in a palette.
function of(palette, spec) {
    if (!palette || !spec)
        return "transparent";
    const at = spec.indexOf("@");
    const opacity = at >= 0 ? Number(spec.slice(at + 1)) : 1;
    const base = at >= 0 ? spec.slice(0, at) : spec;
    const colon = base.indexOf(":");
    const kind = base.slice(0, colon);
    const value = base.slice(colon + 1);
    const c = kind === "category" ? palette.category(value) : palette.ramp(kind).step(Number(value));
    return Qt.rgba(c.r, c.g, c.b, c.a * opacity);
}
