"""The settings panel prefab (assets/prefabs/ui/SettingsPanel.json)."""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *
from policy_reader import reader
def slider(name, op, y, x=0):
    return R(name,(0,1),None,(x+260,y),(240,26),(0,0.5),comps=[{"type":"Slider","minValue":0,"maxValue":1,"value":0.5,
        "onValueChanged":[call(".",op)]}])
def row_label(name,text,y,x=0):
    return label(name,text,19,TEXT,"MiddleLeft",(0,1),None,(x+40,y),(215,40),(0,0.5))
def toggle(name,text,op,y,x):
    return [row_label(name+"Label",text,y,x),
            button(name,"",(0,1),(x+300+75,y),(140,44),[call(".",op)],"secondary",children=[
                label("Value","ON",20,ACCENT)])]
# The rows of the controls page, top to bottom: a rebindable button by its index in the
# settings screen's list (SettingsScreen::kActions), or a fixed control with its key and
# pad texts.
ROWS=[("MOVE",("W A S D / Arrows","Left stick")),("LOOK",("Mouse","Right stick")),
      ("FIRE",0),("AIM",1),("RUN",2),("JUMP",3),("CROUCH",4),("RELOAD",5),("GRENADE",6),("MELEE",7),
      ("SWITCH GUN",8),("PAUSE / BACK",("Escape","Start / Back"))]
ACTIONS=[r for r in ROWS if isinstance(r[1],int)]
KEY_X=430; PAD_X=680
def controls():
    kids=[label("Title","CONTROLS",34,TEXT,"MiddleLeft",(0,1),(1,1),(0,-50),(-80,50)),
          label("KeysHeader","KEYBOARD",16,ACCENT,"MiddleCenter",(0,1),None,(KEY_X,-88),(220,24)),
          label("PadHeader","GAMEPAD",16,ACCENT,"MiddleCenter",(0,1),None,(PAD_X,-88),(220,24))]
    for r,(name,what) in enumerate(ROWS):
        y=-116-r*34
        kids.append(label("Row%d"%r,name,18,TEXT,"MiddleLeft",(0,1),None,(60,y),(260,32),(0,0.5)))
        if isinstance(what,int):
            i=what
            kids.append(button("Key%d"%i,"",(0,1),(KEY_X,y),(220,30),[call(".","RebindKey",i)],"secondary",children=[
                label("Value","-",16,TEXT)]))
            kids.append(button("Pad%d"%i,"",(0,1),(PAD_X,y),(220,30),[call(".","RebindPad",i)],"secondary",children=[
                label("Value","-",16,TEXT)]))
        else:
            kids.append(label("Fixed%dKey"%r,what[0],16,MUTED,"MiddleCenter",(0,1),None,(KEY_X,y),(220,30)))
            kids.append(label("Fixed%dPad"%r,what[1],16,MUTED,"MiddleCenter",(0,1),None,(PAD_X,y),(220,30)))
    kids.append(label("Hint","Pick a control, then press the new key or button. Escape keeps the old one. "
                      "Menus: arrows or the stick move, Enter or A presses, Escape or B goes back.",15,MUTED,
                      "MiddleLeft",(0,0),None,(40,46),(740,44),(0,0.5)))
    kids.append(button("Done","DONE",(1,0),(-130,50),(200,60),[call("Card/ControlsPage","SetActive",0)],"primary",cancel=True))
    return R("ControlsPage",(0,0),(1,1),(0,0),(0,0),comps=[img(PANEL)],active=False,children=kids)

def prefab():
    left=0; right=540
    rows=[]
    ys=[-110,-170,-230,-290,-350,-410]
    names=[("MasterVolume","MASTER VOLUME","SetMasterVolume"),("MusicVolume","MUSIC","SetMusicVolume"),
           ("EffectsVolume","EFFECTS","SetEffectsVolume"),("LookSensitivity","LOOK SENSITIVITY","SetLookSensitivity"),
           ("AimSensitivity","AIM SENSITIVITY","SetAimSensitivity"),("FieldOfView","FIELD OF VIEW","SetFieldOfView")]
    for (n,t,op),y in zip(names,ys):
        rows.append(row_label(n+"Label",t,y,left))
        rows.append(slider(n,op,y,left))
    rows.append(label("FieldOfViewValue","60",18,MUTED,"MiddleLeft",(0,1),None,(left+260,-440),(300,24),(0,0.5)))
    # Phones: the 3D view at fewer pixels, the interface still sharp.
    rows += toggle("RenderScale","RENDER SCALE","CycleRenderScale",-490,left)
    rows += toggle("InvertLook","INVERT LOOK","ToggleInvertLook",-110,right)
    rows += toggle("FullScreen","FULL SCREEN","ToggleFullScreen",-170,right)
    rows += toggle("Ads","ADS","ToggleAds",-230,right)
    rows.append(label("Controls","CONTROLS",20,ACCENT,"MiddleLeft",(0,1),None,(right+40,-290),(400,34),(0,0.5)))
    rows.append(label("ControlsHelp","Arrows or the stick move between buttons, Enter or A presses, B goes back. "
                      "Changed keys are kept in bindings.json in the data folder.",17,MUTED,"UpperLeft",
                      (0,1),None,(right+40,-312),(420,70),(0,1)))
    rows.append(button("ControlsButton","CHANGE CONTROLS",(0,1),(right+40+130,-410),(260,50),
                       [call("Card/ControlsPage","SetActive",1)],"secondary",18))
    rows.append(button("PolicyButton","PRIVACY POLICY",(0,1),(right+40+130,-470),(260,44),
                       [call("PolicyReader","SetActive",1)],"ghost",17))
    card=R("Card",(0.5,0.5),None,(0,0),(1040,580),comps=[img(PANEL)],children=[
        R("Stripe",(0,1),(1,1),(0,0),(0,6),(0.5,1),comps=[img(ACCENT)]),
        label("Title","SETTINGS",34,TEXT,"MiddleLeft",(0,1),(1,1),(0,-50),(-80,50)),
        R("Divider",(0,0),(0,1),(540,-40),(2,-200),comps=[img(LINE)]),
    ]+rows+[
        button("Close","DONE",(1,0),(-130,50),(200,60),[call(".","Close")],"primary",cancel=True),
        controls(),
    ])
    root=R("SettingsPanel",(0,0),(1,1),(0,0),(0,0),area="Screen",comps=[img(DIM),{"type":"FocusScope"},
        {"type":"SettingsScreen","MasterVolume":"Card/MasterVolume","MusicVolume":"Card/MusicVolume","EffectsVolume":"Card/EffectsVolume",
         "LookSensitivity":"Card/LookSensitivity","AimSensitivity":"Card/AimSensitivity","FieldOfView":"Card/FieldOfView",
         "InvertLookValue":"Card/InvertLook/Value","FullScreenValue":"Card/FullScreen/Value","AdsValue":"Card/Ads/Value",
         "FieldOfViewValue":"Card/FieldOfViewValue","RenderScaleValue":"Card/RenderScale/Value",
         "KeyLabels":["Card/ControlsPage/Key%d/Value"%i for i in range(len(ACTIONS))],
         "PadLabels":["Card/ControlsPage/Pad%d/Value"%i for i in range(len(ACTIONS))],
         "Pages":["Card/ControlsPage","PolicyReader"]}],children=[card,
        # The menus that hold the panel close its pages on the back key.
        reader("PolicyReader",[call("PolicyReader","OpenInBrowser")],"PolicyReader",close_on_back=False)])
    del root["name"]
    return root
def main(assets):
  scenekit.write(assets+"/prefabs/ui/SettingsPanel.json",prefab(),"The settings panel: volumes, look, view, window, ads and render scale; used by the menu and pause panels.")


if __name__ == "__main__":
    main(sys.argv[1])
