"""The armory scene: characters, the guns of the gun table on the stand, upgrades, skins, the shop."""
import json, os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui import *
# The guns on the stand are the player rig's own models (tools/rig), without the arms, lit for
# the stand and wearing the armory's skins.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'rig'))
import make_player_rig as rig
# The characters are the generated figure (tools/figuregen), holding the soldiers' rifle.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'figuregen'))
import prefab as figure_prefab
# The guns, their names, lines, skins, models and shop prices: the game's gun table.
TABLE=rig.gun_table()
N=len(TABLE)
GUNS=[g["name"].upper() for g in TABLE]
ROLE=[g["role"] for g in TABLE]
RIG_MODELS=[g["model"] for g in TABLE]
def gun_model(i):
    parts=[]
    for p in rig.models()[RIG_MODELS[i]]["parts"]:
        p=rig.mesh_part(p,i); p.pop("layer",None)
        for c in p.get("components",[]):
            if c["type"]!="MeshRenderer": continue
            m=c["material"]
            # Lit by the stand's lamps; the sight's lit dot keeps its glow.
            if p.get("tag")!="Scope" or not m.get("unlit"): m.pop("emission",None); m.pop("unlit",None)
        parts.append(p)
    # Side on to the camera, its middle over the plinth's, where the turntable turns it.
    lo,hi=rig.GUNGEN.bounds([p["mesh"] for p in rig.models()[RIG_MODELS[i]]["parts"]],rig.MESHES)
    # The long rifles are shown smaller, so that turning they stay in the stand's space.
    fit=round(min(1.0,0.8/(hi[2]-lo[2])),3)
    middle=[round(-(a+b)/2*fit,4) for a,b in zip(lo,hi)]
    return {"name":"Gun%d"%i,"active":i==0,"position":[0.15,0,0],"rotation":[0,-90,0],
            "children":[{"name":"Model","position":middle,"scale":[fit]*3,"children":parts}]}
def bar_row(name,caption,y,bar_field_name,level_label=None,x0=30,w=300):
    kids=[label("Caption",caption,16,MUTED,"MiddleLeft",(0,1),None,(x0,y),(160,24),(0,0.5)),
          R("Track",(0,1),None,(x0+150,y),(w,12),(0,0.5),comps=[img([0.2,0.23,0.3,1])],children=[
              R("Fill",(0,0),(1,1),(0,0),(0,0),comps=[img(ACCENT,fillEnabled=True,fillAmount=0.4)])])]
    return R(name,(0,1),(1,1),(0,0),(0,0),(0.5,1),children=kids)
# The stand (the characters and the gun plinth) is seen through a viewport on the stage: the
# reference screen with its right edge on the safe area's right edge plus the margin (at 16:9
# the whole screen), where the panels at the right are anchored too. What stands beside the
# figures is placed on the stage as well, so it stays beside them at any width.
MARGIN=8
def on_stage(x,y):
    """A point of the stage, from its lower left corner, as a position from the safe area's lower right corner."""
    return (x-1280+MARGIN,y-MARGIN)
def scene():
    chars=[("Ranger","Scout of the valley patrol","figures/soldier_a","ranger"),
           ("Shade","Night raider, moves unseen","figures/soldier_c","shade")]
    models=[]
    for i,(n,info,mesh,outfit) in enumerate(chars):
        c=figure_prefab.figure_object(n,mesh,outfit,figure_prefab.SOLDIER_STATES[:1],
                                      mounts=False,position=[0,0,0],rotation=[0,0,0])
        if i!=0: c["active"]=False
        c["children"].append(R("Label",(1,0),None,on_stage(330,150),(420,90),(0.5,0.5),area="SafeArea",children=[
            label("Name",n.upper(),34,TEXT,"MiddleCenter",(0,1),(1,1),(0,-22),(0,44)),
            label("Info",info,17,MUTED,"MiddleCenter",(0,0),(1,0),(0,18),(0,24))]))
        models.append(c)
    guns3d={"name":"GunStand","position":[0.3,0.72,0.3],"scale":[2.8,2.8,2.8],"rotation":[0,0,0],"components":[{"type":"Turntable","DegreesPerSecond":25}],
            "children":[gun_model(i) for i in range(N)]}
    # --- character panel (right) ---
    charpanel=R("CharacterPanel",(1,0.5),None,(-24,-30),(430,480),(1,0.5),comps=[img(PANEL)],children=[
        R("Stripe",(0,1),(1,1),(0,0),(0,6),(0.5,1),comps=[img(ACCENT)]),
        label("Title","OPERATIVE",30,TEXT,"MiddleLeft",(0,1),(1,1),(0,-48),(-60,44)),
        label("Hint","Pick who goes in, then the two guns they carry.",17,MUTED,"UpperLeft",(0,1),(1,1),(0,-96),(-60,50)),
        button("GunsButton","CHOOSE GUNS",(0.5,0),(0,196),(370,64),[call("Canvas/GunPanel","SetActive",1),call("PlayerSelection","Gun_Texturebtncheck"),call("PlayerSelection","GetGunsInfo")],"secondary",22,pivot=(0.5,0)),
        button("ShopButton","SHOP",(0.5,0),(0,118),(370,64),[call("PlayerSelection","getcoins")],"secondary",22,pivot=(0.5,0)),
        button("PlayButton","PLAY",(0.5,0),(0,24),(370,80),[call("PlayerSelection","PlayLevel")],"primary",30,pivot=(0.5,0)),
    ])
    arrows=[button("PrevCharacter","<",(1,0),on_stage(110,330),(64,64),[call("PlayerSelection","PreviousPlayer",0)],"ghost",34,active=False),
            button("NextCharacter",">",(1,0),on_stage(560,330),(64,64),[call("PlayerSelection","NextPlayer",1)],"ghost",34)]
    # --- loadout (bgcanvas) bottom-left ---
    def slot(name,cap,x):
        return R(name,(0,0),None,(x,0),(150,76),(0,0),comps=[img(PANEL2)],children=[
            label("Caption",cap,13,MUTED,"UpperLeft",(0,1),(1,1),(0,-12),(-20,18)),
            R("Icon",(0.5,0.5),None,(0,-6),(96,48),comps=[img(TEXT,sprite="icons/gun1")])])
    # Child 1 of a slot box is the icon the armory sets when it opens; child 2, drawn over
    # it, is the live one of LoadoutView with the gun's name.
    def slotbox(name,cap,x,icon):
        return R(name,(0,0),None,(x,6),(156,60),(0,0),comps=[img(PANEL2)],children=[
            label("Caption",cap,12,MUTED,"UpperLeft",(0,1),(1,1),(0,-9),(-14,16)),
            R("Icon",(0.5,0.5),None,(22,5),(64,30),comps=[img(TEXT,sprite=icon)]),
            R("Now",(0,0),(1,1),(0,0),(0,0),children=[
                R("Cover",(0.5,0.5),None,(22,5),(64,30),comps=[img(PANEL2)]),
                R("Icon",(0.5,0.5),None,(22,5),(64,30),comps=[img(TEXT,sprite=icon)]),
                label("Name","",11,TEXT,"MiddleCenter",(0,0),(1,0),(0,9),(-8,16))])])
    loadout=R("Loadout",(0.5,1),None,(40,-6),(332,84),(0.5,1),comps=[img(PANEL),
        {"type":"LoadoutView","Icons":["icons/gun1"]+["icons/gun%d"%(i+1) for i in range(N)],
         "Slot1Icon":"Canvas/Loadout/Slot1Box/Now/Icon","Slot2Icon":"Canvas/Loadout/Slot2Box/Now/Icon",
         "Slot1Name":"Canvas/Loadout/Slot1Box/Now/Name","Slot2Name":"Canvas/Loadout/Slot2Box/Now/Name"}],children=[
        label("Caption","LOADOUT",12,ACCENT,"MiddleLeft",(0,1),(1,1),(0,-10),(-20,16)),
        R("Frame",(0,0),(1,0),(0,0),(0,0)),
        label("Hint","",12,MUTED),
        slotbox("Slot1Box","SLOT 1",6,"icons/gun1"),
        slotbox("Slot2Box","SLOT 2",170,"icons/gun3"),
    ])
    # --- gun panel ---
    skinbtns=[]
    looks=["FACTORY","WOODLAND","DESERT","TIGER","ARCTIC","CRIMSON","GOLD","URBAN"]
    for s in range(8):
        lockt = "" if s==0 else ("50" if s%2 else "AD")
        skinbtns.append(R("Skin%d"%s,(0,0.5),None,(52+s*51,0),(44,44),comps=[img([1,1,1,1],sprite="skins/gun0_%d"%s),
            {"type":"Button","onClick":[call("PlayerSelection","Texture_Change",s)]}],children=[
            R("Lock",(0,0),(1,1),(0,0),(0,0),comps=[img([0.03,0.04,0.06,0.72])],active=(s!=0),children=[label("Text",lockt,13,ACCENT if s%2 else GREEN)]),
            # the skin the slotted gun takes into play
            R("InUse",(0,0),(1,0),(0,-4),(0,5),(0.5,1),comps=[img(GREEN)],active=False)]))
    stats_rows=[]
    caps=[("Damage","DAMAGE"),("Clip","MAGAZINE"),("Range","RANGE"),("Rate","FIRE RATE")]
    for k,(n,c) in enumerate(caps):
        y=-20-k*30
        stats_rows.append(label(n+"Caption",c,15,MUTED,"MiddleLeft",(0,1),None,(28,y),(140,22),(0,0.5)))
        stats_rows.append(R(n+"Track",(0,1),None,(160,y),(250,10),(0,0.5),comps=[img([0.2,0.23,0.3,1])],children=[
            R("Fill",(0,0),(1,1),(0,0),(0,0),comps=[img(ACCENT,fillEnabled=True,fillAmount=0.4 if k<2 else 0.5)])]))
    # Narrow enough to leave room for the badge at its right (not owned, in a slot).
    gunclip=R("GunClip",(0,1),(1,1),(-80,-68),(-216,44),(0.5,1),children=[
        label("Gun%d"%i,ROLE[i],16,MUTED,"UpperLeft",active=(i==0)) for i in range(N)])
    gunpanel=R("GunPanel",(1,0.5),None,(-24,-36),(460,560),(1,0.5),comps=[img(PANEL)],active=False,children=[
        R("Slots",(0,1),(1,1),(0,-118),(0,50),(0.5,1),children=[
            R("Marker1",(0,0),None,(28,0),(196,4),(0,0),comps=[img(ACCENT)],active=False),
            R("Marker2",(1,0),None,(-28,0),(196,4),(1,0),comps=[img(ACCENT)],active=False),
            button("Slot1","SLOT 1",(0,0),(28,6),(196,44),[call("PlayerSelection","GunNumber",1)],"ghost",18,pivot=(0,0)),
            button("Slot2","SLOT 2",(1,0),(-28,6),(196,44),[call("PlayerSelection","GunNumber",2)],"ghost",18,pivot=(1,0))]),
        R("Stats",(0,1),(1,1),(0,-182),(0,130),(0.5,1),children=stats_rows),
        R("Skins",(0,0),(1,0),(0,150),(0,80),(0.5,0),children=[
            R("Frame",(0,0),(1,1),(0,0),(0,0),children=[
                R("List",(0,0),(1,0),(0,0),(0,50),(0.5,0),children=skinbtns)]),
            label("Caption","SKINS   odd: 50 coins   even: watch a video",14,MUTED,"MiddleLeft",(0,1),(1,1),(0,-12),(-56,20))]),
        R("Header",(0,1),(1,1),(0,0),(0,100),(0.5,1),children=[
            label("Name","PISTOL",30,TEXT,"MiddleLeft",(0,1),None,(28,-36),(280,40),(0,0.5)),
            R("Coins",(1,1),None,(-24,-36),(130,40),(1,0.5),comps=[img(PANEL2)],children=[
                R("Coin",(0,0.5),None,(20,0),(24,24),comps=[img(ACCENT)],children=[label("Mark","C",15,INK)]),
                label("Amount","0",22,TEXT,"MiddleRight",(0,0),(1,1),(-12,0),(-24,0))]),
            R("InSlot",(1,1),None,(-24,-76),(130,24),(1,0.5),comps=[img(GREEN)],active=False,children=[label("Text","IN SLOT 1",14,INK)])]),
        R("OtherSlotNotice",(0.5,0),None,(0,250),(400,40),comps=[img(RED),{"type":"HideAfter","Seconds":2}],active=False,children=[label("Text","ALREADY IN THE OTHER SLOT",16,TEXT)]),
        R("LockBadge",(1,1),None,(-24,-76),(130,24),(1,0.5),comps=[img(RED)],active=False,children=[label("Text","NOT OWNED",14,TEXT)]),
        R("EquippedNotice",(0.5,0),None,(0,250),(400,40),comps=[img(GREEN),{"type":"HideAfter","Seconds":2}],active=False,children=[label("Text","EQUIPPED",16,INK)]),
        R("Nav",(0,1),(1,1),(0,-110),(0,0),(0.5,1),children=[]),
        R("Actions",(0,0),(1,0),(0,20),(0,120),(0.5,0),children=[
            button("Prev","<",(0,0),(28,64),(60,52),[call("PlayerSelection","PreviousGuns")],"ghost",26,pivot=(0,0),active=False),
            button("Equip","EQUIP",(0.5,0),(0,64),(260,52),[call("PlayerSelection","ChooseGuns")],"primary",22,pivot=(0.5,0)),
            button("Next",">",(1,0),(-28,64),(60,52),[call("PlayerSelection","NextGuns")],"ghost",26,pivot=(1,0)),
            button("Upgrade","UPGRADE",(0,0),(28,4),(128,48),[call("Canvas/UpgradePanel","SetActive",1),call("PlayerSelection","GetGunsInfo")],"secondary",17,pivot=(0,0)),
            button("Shop","SHOP",(0.5,0),(0,4),(128,48),[call("PlayerSelection","getcoins")],"secondary",17,pivot=(0.5,0)),
            button("Done","DONE",(1,0),(-28,4),(128,48),[call("Canvas/GunPanel","SetActive",0)],"secondary",17,pivot=(1,0),cancel=True)]),
        R("Pad",(0,0),None,(0,0),(0,0)),
        gunclip,
    ])
    # --- upgrade panel ---
    def up_row(name,cap,y,kind,field_fill):
        return R(name,(0,1),(1,1),(0,y),(0,110),(0.5,1),comps=[img(PANEL2)],children=[
            label("Caption",cap,22,TEXT,"MiddleLeft",(0,1),None,(28,-30),(240,30),(0,0.5)),
            label("Level","LEVEL 0 / 15",15,MUTED,"MiddleLeft",(0,1),None,(28,-58),(240,22),(0,0.5)),
            R("Track",(0,0),None,(28,24),(330,12),(0,0.5),comps=[img([0.2,0.23,0.3,1])],children=[
                R("Fill",(0,0),(1,1),(0,0),(0,0),comps=[img(ACCENT,fillEnabled=True,fillAmount=0.4)])]),
            button("Buy","",(1,0.5),(-24,0),(170,72),[call("PlayerSelection","GunSpecificationUpdate",kind)],"primary",18,pivot=(1,0.5),children=[
                label("Caption","UPGRADE",15,INK,"MiddleCenter",(0,1),(1,1),(0,-20),(0,20)),
                label("Price","50",24,INK,"MiddleCenter",(0,0),(1,0),(0,24),(0,28))])])
    upgrade=R("UpgradePanel",(0,0),(1,1),(0,0),(0,0),comps=[img(DIM)],active=False,area="Screen",children=[
        label("Title","UPGRADE",30,TEXT,"MiddleLeft",(0.5,0.5),None,(-210,205),(480,50),(0.5,0.5)),
        R("Rows",(0.5,0.5),None,(0,-25),(620,360),comps=[img(PANEL)],children=[
            up_row("DamageRow","DAMAGE",-20,1,"Damage_Bar1"),
            up_row("ClipRow","MAGAZINE",-140,2,"Clipsize_Bar1"),
            label("Note","Each step costs more than the last. Range and fire rate are fixed for each gun.",15,MUTED,"MiddleLeft",(0,0),(1,0),(0,46),(-56,40))]),
        R("Header",(0.5,0.5),None,(210,205),(200,50),children=[
            label("Caption","",14,MUTED),
            R("Coins",(0.5,0.5),None,(0,0),(160,46),comps=[img(PANEL2)],children=[
                R("Coin",(0,0.5),None,(22,0),(26,26),comps=[img(ACCENT)],children=[label("Mark","C",15,INK)]),
                label("Amount","0",24,TEXT,"MiddleRight",(0,0),(1,1),(-12,0),(-24,0))])]),
        button("Close","DONE",(0.5,0.5),(0,-245),(240,56),[call("Canvas/UpgradePanel","SetActive",0)],"secondary",20,cancel=True)])
    # --- shop ---
    shopitems=sorted((g["shopItem"],g["index"],g["coinPrice"]) for g in TABLE if g["shopItem"])
    cards=[]
    for k,(item,gun,price) in enumerate(shopitems):
        x=(k-2)*206
        cards.append(R("Item%d"%item,(0.5,0.5),None,(x,-25),(196,280),comps=[img(PANEL2)],children=[
            R("Icon",(0.5,1),None,(0,-70),(150,75),comps=[img(TEXT,sprite="icons/gun%d"%(gun+1))]),
            label("Name",GUNS[gun],18,TEXT,"MiddleCenter",(0,0.5),(1,0.5),(0,10),(-16,30)),
            label("Price",str(price)+" COINS",20,ACCENT,"MiddleCenter",(0,0.5),(1,0.5),(0,-24),(0,30)),
            button("Buy","BUY",(0.5,0),(0,18),(160,52),[call("PlayerSelection","Buy_Guns",item)],"primary",20,pivot=(0.5,0))]))
    pages=R("Pages",(0.5,0.5),None,(0,-45),(1100,420),comps=[img(PANEL)],children=[
        FULL("GunsPage",children=cards),
        FULL("EarnPage",active=False,children=[
            label("Text","Coins come from play.\n\n"
                  "STORY MISSIONS: every kill pays 2 \u00d7 the mission number + 5 coins (7 in mission 1, 9 in mission 2), "
                  "even when the mission is lost; a finished mission adds 10 \u00d7 the mission number + 50 (60 in mission 1).\n\n"
                  "TEAM BATTLES: every kill of yours pays 2 \u00d7 your rank + 5 coins (7 at rank 1), twice over when "
                  "your team wins. Wins fill your rank bar, and a higher rank pays more for each kill.",
                  20,TEXT,"MiddleLeft",(0.5,0.5),None,(0,0),(860,300))]),
        FULL("SkinsPage",active=False,children=[
            label("Text","Every gun has eight skins. The factory finish is free; odd-numbered skins cost 50 coins, "
                  "even-numbered ones unlock when you watch a short video. Pick them on the gun panel.",22,TEXT,"MiddleCenter",(0.5,0.5),None,(0,0),(820,200))])])
    tabs=R("Tabs",(0.5,0.5),None,(0,135),(1100,50),children=[
        button("GunsTab","GUNS",(0,0.5),(100,0),(170,44),[call("Canvas/Shop/Pages/GunsPage","SetActive",1),call("Canvas/Shop/Pages/EarnPage","SetActive",0),call("Canvas/Shop/Pages/SkinsPage","SetActive",0)],"ghost",17),
        button("EarnTab","EARN COINS",(0,0.5),(280,0),(170,44),[call("Canvas/Shop/Pages/GunsPage","SetActive",0),call("Canvas/Shop/Pages/EarnPage","SetActive",1),call("Canvas/Shop/Pages/SkinsPage","SetActive",0)],"ghost",17),
        button("SkinsTab","SKINS",(0,0.5),(460,0),(170,44),[call("Canvas/Shop/Pages/GunsPage","SetActive",0),call("Canvas/Shop/Pages/EarnPage","SetActive",0),call("Canvas/Shop/Pages/SkinsPage","SetActive",1)],"ghost",17)])
    # Nearly opaque: the shop opens over the upgrade panel, whose title would show through.
    shop=R("Shop",(0,0),(1,1),(0,0),(0,0),comps=[img([0.03,0.04,0.06,1])],active=False,area="Screen",children=[
        pages, tabs,
        label("Title","SHOP",34,TEXT,"MiddleLeft",(0.5,0.5),None,(-530,205),(300,50),(0,0.5)),
        button("Close","CLOSE",(0.5,0.5),(440,205),(160,48),[call("Canvas/Shop","SetActive",0),call("Canvas/GunPanel","SetActive",1)],"secondary",18,cancel=True),
        R("Coins",(0.5,0.5),None,(250,205),(170,48),comps=[img(PANEL2)],children=[
            R("Coin",(0,0.5),None,(22,0),(26,26),comps=[img(ACCENT)],children=[label("Mark","C",15,INK)]),
            label("Amount","0",24,TEXT,"MiddleRight",(0,0),(1,1),(-12,0),(-24,0))]),
        R("Spare1",(0,0),None,(0,0),(0,0)), R("Spare2",(0,0),None,(0,0),(0,0)),
        R("OwnedNotice",(0.5,0.5),None,(0,-232),(420,44),comps=[img(PANEL2),{"type":"HideAfter","Seconds":2}],active=False,children=[label("Text","YOU ALREADY OWN THIS GUN",18,TEXT)]),
        R("BoughtNotice",(0.5,0.5),None,(0,-232),(420,44),comps=[img(GREEN),{"type":"HideAfter","Seconds":2}],active=False,children=[label("Text","BOUGHT! EQUIP IT ON THE GUN PANEL",18,INK)]),
        R("CoinsShort",(0.5,0.5),None,(0,-276),(900,40),comps=[img(RED),{"type":"HideAfter","Seconds":4}],active=False,children=[
            label("Text","NOT ENOUGH COINS",17,TEXT)])])
    loading=FULL("LoadingScreen",comps=[img([0.04,0.05,0.08,1])],active=False,area="Screen",children=[
        label("Title","DEPLOYING",44,TEXT,"MiddleCenter",(0.5,0.5),None,(0,70),(800,60)),
        label("Hint","Check your corners. Reload behind cover.",20,MUTED,"MiddleCenter",(0.5,0.5),None,(0,20),(800,30)),
        R("Track",(0.5,0.5),None,(0,-40),(640,14),comps=[img([0.2,0.23,0.3,1])],children=[
            R("Bar",(0,0),(1,1),(0,0),(0,0),comps=[img(ACCENT,fillEnabled=True,fillAmount=0),{"type":"Loading","sync":"PlayerSelection"}])])])
    canvas=CANVAS([
        R("TopBand",(0,1),(1,1),(0,0),(0,86),(0.5,1),comps=[img([0.05,0.06,0.09,0.85])],area="Screen"),
        button("BackButton","BACK",(0,1),(24,-16),(150,56),[call("PlayerSelection","BackBtn")],"ghost",20,pivot=(0,1),cancel=True),
        label("Title","ARMORY",34,TEXT,"MiddleLeft",(0,1),None,(200,-44),(500,50),(0,0.5)),
        loadout, *arrows, charpanel, gunpanel, upgrade, shop, loading,
        R("Stage",(1,0.5),None,(MARGIN,0),(1280,720),(1,0.5))])
    G="Canvas/GunPanel"
    sel_gun={"Damage_Bar":G+"/Stats/DamageTrack/Fill","Clipsize_Bar":G+"/Stats/ClipTrack/Fill","Range_Bar":G+"/Stats/RangeTrack/Fill",
             "Firerate_Bar":G+"/Stats/RateTrack/Fill","Damage_Bar1":"Canvas/UpgradePanel/Rows/DamageRow/Track/Fill",
             "Clipsize_Bar1":"Canvas/UpgradePanel/Rows/ClipRow/Track/Fill","TextureBtnList":G+"/Skins/Frame/List",
             "NextBtn":G+"/Actions/Next","PrevBtn":G+"/Actions/Prev"}
    sel_pl={"LoadingScreen":"Canvas/LoadingScreen","NextBtn":"Canvas/NextCharacter","PrevBtn":"Canvas/PrevCharacter","PlayBtn":"Canvas/CharacterPanel/PlayButton"}
    comp={"type":"PlayerSelection","PreviousScene":"LevelSelection","NextScene1":"BoxP5","NextScene2":"NightP5","NextScene3":"NightSurvival",
          "Weaponslist":["icons/gun1"]+["icons/gun%d"%(i+1) for i in range(N)],
          "PL_Selection_UI":sel_pl,"Guns_Selection_UI":sel_gun,"GunClip":G+"/GunClip","Guncanvas":G,"bgcanvas":"Canvas/Loadout",
          "upgradecanvas":"Canvas/UpgradePanel","store":"Canvas/Shop","guns":G,
          "Players":[{"Name":n,"Info":info,"PlayerObject":"CharacterStand/"+n} for (n,info,_,_) in chars],
          "Guns":[{"Name":GUNS[i].title(),"PlayerObject":"GunStand/Gun%d"%i} for i in range(N)],
          "DamagePriceLabel":"Canvas/UpgradePanel/Rows/DamageRow/Buy/Price","ClipPriceLabel":"Canvas/UpgradePanel/Rows/ClipRow/Buy/Price",
          "DamageLevelLabel":"Canvas/UpgradePanel/Rows/DamageRow/Level","ClipLevelLabel":"Canvas/UpgradePanel/Rows/ClipRow/Level",
          "CoinsShortNotice":"Canvas/Shop/CoinsShort","InSlotBadge":G+"/Header/InSlot"}
    for g in TABLE:
        comp[g["skinList"]]=["skins/gun%d_%d"%(g["index"],s) for s in range(8)]
    cam=camera3d((0,1.3,-4.6),(6,0,0))
    cam["components"].append({"type":"CanvasViewport","frame":"Canvas/Stage"})
    # Beside the stage's viewport the same view goes on over the whole screen (the floor runs
    # on with no seam; the stage's camera draws over the middle).
    backdrop={"name":"BackdropCamera","position":cam["position"],"rotation":cam["rotation"],
        "components":[dict(cam["components"][0],depth=-1)]}
    return [cam,backdrop,*lights(),
        part("Floor","plane",(0,0,0),(4,1,4),[0.07,0.08,0.11,1]),
        stand("Stand",(-2.0,0,0.4),1.2),
        {"name":"CharacterStand","position":[-2.0,0.16,0.4],"rotation":[0,200,0],"children":models},
        stand("GunPlinth",(0.35,0,0.3),0.55),
        guns3d, canvas,
        {"name":"PlayerSelection","components":[comp]},
        ads()]

def main(assets):
    write(assets + "/scenes"+"/PlayerSelection.json",scene(),"The armory: characters on the stand, the seven guns, upgrades, skins, the shop and the start of play.")


if __name__ == "__main__":
    main(sys.argv[1])
