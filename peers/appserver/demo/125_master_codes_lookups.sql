-- Master data: commodity codes unique over the whole table (a copy or a second workstation
-- saving a code already there is refused by the key and answered with the dialog's code
-- question); the cycle-plan list 80133000 a window of the master-data menu; the drop-down
-- layouts ("settings|columns" titles) of the fee item's component and material lookups and
-- of the administration routes' item lookup.

create unique index if not exists ux_bas_commodities_dict_code
  on T_Bas_Commodities_Dict(code collate QELCI);

update t_sys_privilege set type = 1 where id = 80133000 and type <> 1;

update t_sys_app_detail set content = replace(content,
    '<title>detailfeeid,state,名称,单价,数量,金额,编号</title>',
    '<title>HideCol:2,gWidth:460|F:detailfeeid;F:state;F:名称,W:180;F:单价,W:70;F:数量,W:40;F:金额,W:70;F:编号,W:70</title>')
  where id = 'FeeSearch_sgSearch';
update t_sys_app_detail set content = replace(content,
    '<title>detailfeeid,type,名称,单价,数量,规格</title>',
    '<title>HideCol:2,gWidth:460|F:detailfeeid;F:type;F:名称,W:180;F:单价,W:70;F:数量,W:40;F:规格,W:100</title>')
  where id = 'FeeCSPDSearch_sg';
update t_sys_app_detail set content = replace(content, '<title>途径项目</title>',
    '<title>HideCol:1|F:项目名称id;F:项目名称,W:180;F:药品项目标志;F:规格,W:100;F:单位,W:50;F:单价,W:70;F:priceflag;F:pinyin</title>')
  where id = 'InjectSearch_sg';
