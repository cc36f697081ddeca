#!/usr/bin/env python3
"""Writes resources/FilterInfo and resources/FilterThumbnialInfo: the filter panel's items (titles,
parameters, their controls and defaults) and the values its previews on a small picture use."""
import os
import plistlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)

SLIDER = "RKSlider"
WELL = "NSColorWell"
CENTER = "{0, 0}"


def slider(label, value, minimum, maximum):
    return {"LabelName": label, "ControlType": SLIDER, "DisplayControl": True,
            "PropertyValue": float(value), "MinValue": float(minimum), "MaxValue": float(maximum)}


def well(label, colour):
    return {"LabelName": label, "ControlType": WELL, "PropertyValue": colour}


def fixed(value):
    return {"PropertyValue": value}


def angle(value=0.0):
    return slider("Angle", value, -180, 180)


def center():
    return fixed(CENTER)


# id, title, ordered parameters; a parameter named "inputCenter" is placed on the canvas with a handle.
# The posterize item's control shows 30 minus its levels.
ITEMS = [
    (6, "None", []),
    (7, "Monochrome", [("inputColor", well("Color", "0.58 0.557 0.553 1")),
                       ("inputIntensity", slider("Intensity", 1, 0, 1))]),
    (8, "Sepia", [("inputIntensity", slider("Intensity", 1, 0, 1))]),
    (9, "Invert", []),
    (10, "False Color", []),
    (11, "Posterize", [("inputLevels", slider("Levels", 6, 0, 28))]),
    (12, "Line Overlay", [("inputNRNoiseLevel", fixed(0.0)), ("inputNRSharpness", fixed(0.0)),
                          ("inputEdgeIntensity", slider("Edges", 1, 0, 200)),
                          ("inputThreshold", slider("Threshold", 5.65032, 0, 10)),
                          ("inputContrast", fixed(0.10661))]),
    (13, "Edge Work", [("inputRadius", slider("Radius", 3, 0, 20))]),
    (14, "Edges", [("inputIntensity", slider("Intensity", 1, 0, 10))]),
    (15, "Bloom", [("inputRadius", slider("Radius", 10, 0, 100)),
                   ("inputIntensity", slider("Intensity", 1, 0, 1))]),
    (16, "Glass", [("inputCenter", center()), ("inputScale", slider("Scale", 200, 1, 500))]),
    (17, "Pixellate", [("inputCenter", center()), ("inputScale", slider("Scale", 8, 1, 100))]),
    (18, "Hexagons", [("inputCenter", center()), ("inputScale", slider("Scale", 8, 1, 100))]),
    (19, "Pointillize", [("inputRadius", slider("Radius", 20, 1, 100)), ("inputCenter", center())]),
    (20, "Crystallize", [("inputRadius", slider("Radius", 20, 1, 100)), ("inputCenter", center())]),
    (21, "Tint", [("inputColor", well("Color", "0.6 0.45 0.3 1")),
                  ("inputIntensity", slider("Intensity", 1, 0, 1))]),
    (22, "Dot Screen", [("inputCenter", center()), ("inputAngle", angle()),
                        ("inputWidth", slider("Width", 6, 1, 50)),
                        ("inputSharpness", slider("Sharpness", 0.7, 0, 1))]),
    (23, "Line Screen", [("inputCenter", center()), ("inputAngle", angle()),
                         ("inputWidth", slider("Width", 6, 1, 50)),
                         ("inputSharpness", slider("Sharpness", 0.7, 0, 1))]),
    (24, "Hatched", [("inputCenter", center()), ("inputAngle", angle()),
                     ("inputWidth", slider("Width", 6, 1, 50)),
                     ("inputSharpness", slider("Sharpness", 0.7, 0, 1))]),
    (25, "Circles", [("inputCenter", center()), ("inputWidth", slider("Width", 6, 1, 50)),
                     ("inputSharpness", slider("Sharpness", 0.7, 0, 1))]),
    (26, "Halftone", [("inputCenter", center()), ("inputWidth", slider("Width", 6, 1, 50)),
                      ("inputAngle", angle()), ("inputSharpness", slider("Sharpness", 0.7, 0, 1)),
                      ("inputGCR", slider("Gray", 1, 0, 1)), ("inputUCR", slider("Removal", 0.5, 0, 1))]),
    (27, "Op Tile", [("inputCenter", center()), ("inputScale", slider("Scale", 2.8, 0.1, 10)),
                     ("inputAngle", angle()), ("inputWidth", slider("Width", 65, 1, 1000))]),
    (28, "Kaleidoscope", [("inputCount", slider("Count", 6, 1, 64)), ("inputCenter", center()),
                          ("inputAngle", angle())]),
    (29, "Bump", [("inputCenter", center()), ("inputRadius", slider("Radius", 300, 0, 600)),
                  ("inputScale", slider("Scale", 0.5, -1, 1))]),
    (30, "Splash", [("inputCenter", center()), ("inputRadius", slider("Radius", 150, 0, 1000))]),
    (31, "Pinch", [("inputCenter", center()), ("inputRadius", slider("Radius", 300, 0, 1000)),
                   ("inputScale", slider("Scale", 0.5, 0, 2))]),
    (32, "Twirl", [("inputCenter", center()), ("inputRadius", slider("Radius", 300, 0, 500)),
                   ("inputAngle", slider("Angle", 180, -720, 720))]),
]

# Sizes in pixels shrink with the small picture the previews are drawn on.
DISTANCES = {"inputRadius", "inputWidth"}
SCALED_ITEMS = {16, 17, 18}
THUMBNAIL_SHARE = 0.2


def write(name, value):
    with open(os.path.join(RESOURCES, name), "wb") as out:
        plistlib.dump(value, out, sort_keys=True)


def main():
    info = {"FilterOrder": [str(item) for item, _, _ in ITEMS]}
    thumbnails = {}
    for item, title, parameters in ITEMS:
        entry = {"FilterEffectName": title}
        preview = {}
        if parameters:
            entry["PropertyOrder"] = [key for key, _ in parameters]
            preview["PropertyOrder"] = entry["PropertyOrder"]
        for key, description in parameters:
            entry[key] = description
            value = description["PropertyValue"]
            if key in DISTANCES or (key == "inputScale" and item in SCALED_ITEMS):
                value = max(1.0, round(value * THUMBNAIL_SHARE, 2))
            preview[key] = value
        if any(key == "inputCenter" for key, _ in parameters):
            entry["PositionController"] = 2
        info[str(item)] = entry
        thumbnails[str(item)] = preview
    write("FilterInfo.plist", info)
    write("FilterThumbnialInfo", thumbnails)


if __name__ == "__main__":
    main()
