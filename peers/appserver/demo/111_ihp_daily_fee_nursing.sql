-- Daily fees "自动扣费" with the stay's nursing grade: a day's fees are the bed grade's items
-- and the nursing fee item the stay carries (feeid), unless the bed grade carries it.

-- The nursing grade is a daily fee: the missed days' amounts and the missed day's detail show
-- the stay's nursing fee item with the bed grade's items, unless the bed grade carries it.
update t_sys_app_detail set content = replace(content,
    '(select sum(bp.num * bp.uprice) from T_Ihp_Bed_Price bp where bp.bedrankid = b.bedrankid) sumamt',
    '(select isnull(sum(bp.num * bp.uprice), 0) from T_Ihp_Bed_Price bp where bp.bedrankid = b.bedrankid) + isnull((select f.uprice from T_Bas_Fee_Dict f where f.id = i.feeid and f.state = 0 and not exists (select 1 from T_Ihp_Bed_Price bn where bn.bedrankid = b.bedrankid and bn.freeid = f.id)), 0) sumamt')
  where id = 'fAutoFeeView_AutoFeeDateDCY' and content not like '%i.feeid%';

update t_sys_app_detail set content =
   '<sql><value>select f.name, bp.num qt, bp.uprice, bp.num * bp.uprice amount, fc.name feeclass from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Ihp_Bed_Price bp on bp.bedrankid = b.bedrankid left join T_Bas_Fee_Dict f on f.id = bp.freeid left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where i.id = #inid# union all select f.name, 1, f.uprice, f.uprice, fc.name from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Bas_Fee_Dict f on f.id = i.feeid and f.state = 0 left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where i.id = #inid# and not exists (select 1 from T_Ihp_Bed_Price bn where bn.bedrankid = b.bedrankid and bn.freeid = f.id)</value></sql>'
  where id = 'AutoFeeNotCharge_AutoFeeList';
update t_sys_app_detail set content =
   '<sql><value>select max(x.name) name, sum(x.qt) qt, sum(x.amount) amount from (select f.id, f.name, bp.num qt, bp.num * bp.uprice amount from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Ihp_Bed_Price bp on bp.bedrankid = b.bedrankid left join T_Bas_Fee_Dict f on f.id = bp.freeid where i.id = #inid# union all select f.id, f.name, 1, f.uprice from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Bas_Fee_Dict f on f.id = i.feeid and f.state = 0 where i.id = #inid# and not exists (select 1 from T_Ihp_Bed_Price bn where bn.bedrankid = b.bedrankid and bn.freeid = f.id)) x group by x.id</value></sql>'
  where id = 'AutoFeeNotCharge_AutoFeeSum';
update t_sys_app_detail set content =
   '<sql><value>select x.feeclass, sum(x.amount) amount from (select fc.name feeclass, bp.num * bp.uprice amount from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Ihp_Bed_Price bp on bp.bedrankid = b.bedrankid left join T_Bas_Fee_Dict f on f.id = bp.freeid left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where i.id = #inid# union all select fc.name, f.uprice from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Bas_Fee_Dict f on f.id = i.feeid and f.state = 0 left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where i.id = #inid# and not exists (select 1 from T_Ihp_Bed_Price bn where bn.bedrankid = b.bedrankid and bn.freeid = f.id)) x group by x.feeclass</value></sql>'
  where id = 'AutoFeeNotCharge_AutoFeeClass';
