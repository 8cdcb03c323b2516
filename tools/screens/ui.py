"""Shared pieces of the menu scenes: the palette, rectangles, labels, buttons, dialogs, the
character and stand models made of engine meshes, and the JSON writer. The layouts write a
rectangle's pivot and a text's colour always, so they keep their own RectLayout and Text."""
import os
import sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import scenekit
from scenekit import call, material, obj, renderer
from scenekit import image as img
BG=[0.05,0.06,0.09,1]; PANEL=[0.09,0.11,0.16,1]; PANEL2=[0.14,0.17,0.24,1]
CARD=[0.12,0.14,0.20,1]; ACCENT=[0.96,0.69,0.22,1]; INK=[0.05,0.06,0.09,1]
TEXT=[0.95,0.96,0.98,1]; MUTED=[0.62,0.67,0.77,1]; GREEN=[0.30,0.76,0.45,1]; RED=[0.84,0.32,0.30,1]
DIM=[0,0,0,0.62]; LINE=[0.22,0.26,0.35,1]

# area: None (in the parent), "SafeArea" (what a player reads or presses: clear of the
# screen's edges and a phone's cut-outs) or "Screen" (backdrops and dimming layers).
def R(name, amin=(0.5,0.5), amax=None, pos=(0,0), size=(100,100), pivot=(0.5,0.5), comps=None, children=None, active=True, tag=None, area=None):
    if amax is None: amax=amin
    c=[{"type":"RectLayout","anchorMin":list(amin),"anchorMax":list(amax),"pivot":list(pivot),"anchoredPosition":list(pos),"sizeDelta":list(size)}]
    if area: c[0]["area"]=area
    return obj(name,None,c+(comps or []),children,tag=tag or None,active=None if active else False)
def CANVAS(children):
    return R("Canvas",(0,0),(1,1),(0,0),(0,0),comps=[{"type":"FocusScope"}],children=children,area="SafeArea")
def FULL(name, comps=None, children=None, active=True, inset=(0,0), area=None):
    return R(name,(0,0),(1,1),(0,0),(-inset[0]*2,-inset[1]*2),comps=comps,children=children,active=active,area=area)
def txt(text,size=22,color=TEXT,align="MiddleCenter"):
    return {"type":"Text","text":text,"fontSize":size,"color":color,"alignment":align}
def label(name,text,size=22,color=TEXT,align="MiddleCenter",amin=(0,0),amax=(1,1),pos=(0,0),sz=(0,0),pivot=(0.5,0.5),active=True):
    return R(name,amin,amax,pos,sz,pivot,comps=[txt(text,size,color,align)],active=active)
def button(name,text,amin,pos,size,calls,style="primary",size_text=24,amax=None,pivot=(0.5,0.5),interactable=True,children=None,active=True,text_align="MiddleCenter",cancel=False):
    col={"primary":ACCENT,"secondary":PANEL2,"danger":RED,"ghost":[0.16,0.19,0.27,0.9],"green":GREEN}[style]
    tc=INK if style in("primary","green") else TEXT
    b={"type":"Button","onClick":calls}
    if not interactable: b["interactable"]=False
    if cancel: b["cancel"]=True
    kids=[label("Label",text,size_text,tc,text_align,pos=(0,0),sz=(-24 if text_align!="MiddleCenter" else 0,0))]
    kids+=children or []
    return R(name,amin,amax,pos,size,pivot,comps=[img(col),b],children=kids,active=active)
def write(path,objects,comment):
    scenekit.write(path,{"objects":objects},comment)

def mesh(mesh_name, color, tex=None, emission=None, dissolve=False):
    c=[renderer(mesh_name,material(color,tex,emission=emission))]
    if dissolve: c.append({"type":"Dissolve","playOnAwake":True,"dissolveOut":False,"duration":1.4,"amount":1})
    return c
def part(name,mesh_name,pos,scale,color,rot=None,tex=None,dissolve=False,tag=None,emission=None):
    o=obj(name,pos,mesh(mesh_name,color,tex,emission,dissolve),scale=list(scale))
    if rot: o["rotation"]=list(rot)
    if tag: o["tag"]=tag
    return o
def stand(name,pos,radius=1.7):
    return {"name":name,"position":list(pos),"children":[
        part("Base","cylinder",(0,0.06,0),(radius,0.12,radius),[0.16,0.18,0.23,1]),
        part("Rim","cylinder",(0,0.125,0),(radius*0.92,0.01,radius*0.92),[0.2,0.16,0.08,1],emission=[0.75,0.5,0.12,1]),
        part("Top","cylinder",(0,0.14,0),(radius*0.86,0.02,radius*0.86),[0.22,0.25,0.31,1]),
    ]}
def lights(ambient=[0.32,0.33,0.4,1]):
    return [{"name":"Lighting","components":[{"type":"RenderSettings","ambientColor":ambient}]},
            {"name":"KeyLight","rotation":[35,-30,0],"components":[{"type":"Light","lightType":"Directional","color":[1,0.92,0.82,1],"intensity":1.1}]},
            {"name":"RimLight","rotation":[20,150,0],"components":[{"type":"Light","lightType":"Directional","color":[0.5,0.6,1,1],"intensity":0.6}]}]
def camera3d(pos=(0,1.5,-6),rot=(6,0,0),fov=50,bg=[0.06,0.07,0.11,1]):
    return {"name":"Main Camera","tag":"MainCamera","position":list(pos),"rotation":list(rot),"components":[{"type":"Camera","backgroundColor":bg,"fieldOfView":fov}]}
def ads(): return {"name":"AdvertisingFront","components":[{"type":"AdvertisingFront"}]}
def dialog(name, title, body, buttons, active=False, size=(640,320)):
    return R(name,(0,0),(1,1),(0,0),(0,0),comps=[img(DIM)],active=active,area="Screen",children=[
        R("Card",(0.5,0.5),None,(0,0),size,comps=[img(PANEL)],children=[
            R("Stripe",(0,1),(1,1),(0,0),(0,6),(0.5,1),comps=[img(ACCENT)]),
            label("Title",title,32,TEXT,"MiddleLeft",(0,1),(1,1),(0,-50),(-70,48)),
            label("Body",body,20,MUTED,"UpperLeft",(0,0),(1,1),(0,0),(-70,-180)),
        ]+buttons)])
def coinbox(name, amin, pos, pivot=(1,1)):
    # child 0: the balance label; child 1: the coin mark
    return R(name,amin,None,pos,(200,52),pivot,comps=[img(PANEL)],children=[
        label("Amount","0",26,TEXT,"MiddleRight",(0,0),(1,1),(-22,0),(-64,0)),
        R("Coin",(1,0.5),None,(-28,0),(28,28),comps=[img(ACCENT)],children=[label("Mark","C",18,INK)]),
    ])
